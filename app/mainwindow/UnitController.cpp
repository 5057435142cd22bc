#include "app/mainwindow/UnitController.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/AddressMapPage.h"
#include "app/pages/NodeKinds.h"
#include "devices/r720/Retype720RMT.h"
#include "devices/units/UnitAddressLabels.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/InputOutputs.h"
#include "legacy/mappings/UnitRetype.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitN8Class.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/images/UserConfigObject.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitGoing.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QLabel>
#include <QScopeGuard>

#include <utility>

namespace {

const QString NoUnitType = QStringLiteral("No Unit Type Selected.  Select a Unit Type and Try Again.");
const QString OpenProjectFirst = QStringLiteral("Please open a project before performing any unit options.");
const QString NoHosts =
    QStringLiteral("There are no units that can connect to a serial unit in this configuration database");
const QString GatewayNotAllowed = QStringLiteral("Error: The gateway unit type is not allowed for this operation.");
const QString LoadingComplete = QStringLiteral("Loading Complete.");

// The unit type dialog's protocol number as the unit list takes it.
quint16 ProtocolIndex(int protocol)
{
    return protocol < 0 || protocol > 0xFFFF ? quint16(0xFFFF) : quint16(protocol);
}

void Inform(const QString& text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

// A unit the list could not make: what the model raised is shown, a cancel
// is shown to nobody; none is answered. Inside a command's change scope a
// failure passes on: the scope puts the project back before it is shown.
template <class F> TUnit* CreateShowingFailure(F&& create)
{
    try {
        return create();
    } catch (const ECancelProgress&) {
    } catch (const EUserAbort&) {
    } catch (const Exception& error) {
        if (TProjectChangeScope::IsOpen())
            throw;
        ShowError(error.Message());
    }
    return nullptr;
}

} // namespace

TUnitController::TUnitController(TMainWindowContext& context, QObject* parent) : QObject(parent), FContext(context)
{
    setObjectName(QStringLiteral("UnitController"));
}

TUnitController::~TUnitController() = default;

// ---- Selection --------------------------------------------------------------------------------------

TUnits* TUnitController::Units() const
{
    return FContext.Session ? FContext.Session->Units() : nullptr;
}

void TUnitController::ShowSelectedPage()
{
    FContext.Tree->Main_TreeViewChange(FContext.Tree->Selected());
}

TProject* TUnitController::Project() const
{
    return FContext.Session ? FContext.Session->Project() : nullptr;
}

bool TUnitController::ProjectOpen() const
{
    return ProgramValues().ProjectOpen && Units();
}

TUnit* TUnitController::SelectedUnit() const
{
    return FContext.Tree->SelectedUnit();
}

TUnit* TUnitController::SelectedParentUnit() const
{
    return FContext.Tree->SelectedParentUnit();
}

QWidget* TUnitController::Window() const
{
    return FContext.Shell->ShellWidget();
}

bool TUnitController::IsGatewayUnit(const TUnit* unit)
{
    return unit && unit->Capabilities().Is240C;
}

bool TUnitController::IsN8Unit(const TUnit* unit)
{
    return unit && (unit->GetTreeNodeIsView() || unit->GetDataInProjectXML());
}

// ---- Tree --------------------------------------------------------------------------------------------

TTreeNode* TUnitController::PlaceUnitNode(TUnit* unit, TTreeNode* parent)
{
    if (!unit || !parent)
        return nullptr;
    TTreeController& tree = *FContext.Tree;
    // The navigator may have given a new unit a node under "Units" already.
    TTreeNode* existing = tree.FindNodeOfUnit(unit);
    if (existing && existing->GetParent() != parent) {
        tree.DeleteNode(existing);
        existing = nullptr;
    }
    if (!existing)
        unit->InsertTreeNode(tree.Navigator(), tree.TreeModel(), nullptr, parent);
    // The tree stays in the order the View menu's sort names.
    tree.SortTree();
    RefreshShownAddressMap(*FContext.Pages);
    return tree.FindNodeOfUnit(unit);
}

void TUnitController::DeleteUnitNode(TUnit* unit)
{
    if (!unit || IsN8Unit(unit))
        return;
    TTreeController& tree = *FContext.Tree;
    if (TTreeNode* node = tree.FindNodeOfUnit(unit))
        tree.DeleteNode(node);
    RefreshShownAddressMap(*FContext.Pages);
}

TTreeNode* TUnitController::HostSerialUnitsNode(TUnit* host) const
{
    const TTreeController& tree = *FContext.Tree;
    TTreeNode* hostNode = tree.FindNodeOfUnit(host);
    for (int index = 0; hostNode && index < hostNode->GetCount(); ++index)
        if (tree.NodeKind(hostNode->GetChild(index)) == TTreeController::HostSerialUnitsKind)
            return hostNode->GetChild(index);
    return nullptr;
}

void TUnitController::ReselectRootThen(const TTreeNodeKey& node)
{
    TTreeController& tree = *FContext.Tree;
    tree.SelectNode(tree.ProjectNode());
    tree.SelectNode(tree.TreeModel()->NodeOfKey(node));
}

void TUnitController::RemoveEmptyUnassociatedNode()
{
    TTreeController& tree = *FContext.Tree;
    TTreeNode* node = tree.TopNodeOfKind(TTreeController::UnassociatedSerialUnitsKind);
    if (node && node->GetCount() == 0)
        tree.DeleteNode(node);
}

// ---- Adding ------------------------------------------------------------------------------------------

void TUnitController::UnitOptions_NewUnitClick()
{
    if (!ProjectOpen()) {
        MessageDlg(OpenProjectFirst, TMsgDlgType::mtError, mbOK);
        return;
    }
    AddUnit_BitBtnClick();
}

void TUnitController::AddUnit_BitBtnClick()
{
    TTheUnitType_Form* form = TheUnitType_Form();
    form->ProtocolOnly = false;
    if (!form->FillUnitTypes(QString(), TTheUnitType_Form::RadioList) || form->ShowModal() != mrOk)
        return;
    if (form->GetUnitType().isEmpty()) {
        MessageDlg(NoUnitType, TMsgDlgType::mtError, mbCancel);
        return;
    }
    // The new unit's node is selected and its page shown.
    if (TUnit* unit = AddNewUnit(form->GetUnitType(), form->GetProtocolNumber()))
        if (TTreeNode* node = FContext.Tree->FindNodeOfUnit(unit))
            FContext.Tree->SelectNode(node);
}

TUnit* TUnitController::AddNewUnit(const QString& typeName, int protocol)
{
    TUnits* units = Units();
    TTreeNode* unitsNode = FContext.Tree->TopNodeOfKind(TTreeController::UnitsKind);
    if (!units || !unitsNode)
        return nullptr;
    // A unit whose rows or element could not all be written is no unit: the
    // project is put back as it was.
    TUnit* unit = nullptr;
    const bool added = RunProjectChange(Project(), [&] {
        unit = units->AddUnit(units->GetCount(), typeName, ProtocolIndex(protocol));
        if (unit)
            SettleAddedUnit(unit, unitsNode);
        units->ResolveAllMappingRefs();
        return unit != nullptr;
    });
    return added ? unit : nullptr;
}

void TUnitController::SettleAddedUnit(TUnit* unit, TTreeNode* parent)
{
    unit->AfterLoadFromUnit(false);
    PlaceUnitNode(unit, parent);
    if (const auto& clear = ProjectHost().ClearCompiledFlag)
        clear();
    MarkProjectChanged();
}

TUnit* TUnitController::AddNewSerialUnit(TTreeNode* node, const QString& typeName, int protocol)
{
    TUnits* units = Units();
    TUnit* host = UnitOfNode(node);
    if (!units || FContext.Tree->NodeKind(node) != TTreeController::HostSerialUnitsKind || !host ||
        !host->HasPlainRadioAddress())
        return nullptr;
    // The node is found again once the unit is made (making it may make
    // nodes anew).
    const TTreeNodeKey parent = FContext.Tree->TreeModel()->KeyOf(node);
    // A serial unit's address outside 96..127 is refused by more than the
    // unit's own checks: whatever refuses it is shown, after the project
    // was put back as it was.
    TUnit* unit = nullptr;
    const bool added = RunProjectChange(Project(), [&] {
        unit = units->AddUnitUnder(units->GetCount(), typeName, host, ProtocolIndex(protocol));
        if (unit)
            SettleAddedUnit(unit, FContext.Tree->TreeModel()->NodeOfKey(parent));
        units->ResolveAllMappingRefs();
        return unit != nullptr;
    });
    return added ? unit : nullptr;
}

TUnit* TUnitController::AddSerialUnitUnderSelected(const QString& typeName, int protocol)
{
    return AddNewSerialUnit(FContext.Tree->Selected(), typeName, protocol);
}

// ---- Loading into a new unit -------------------------------------------------------------------------

TUnit* TUnitController::LoadUnit(TTreeNode* parent, const QString& hostID)
{
    return LoadUnit(parent, hostID, !hostID.isEmpty());
}

TUnit* TUnitController::LoadUnit(TTreeNode* parent, const QString& hostID, bool serial)
{
    TUnit* unit = nullptr;
    // The parent is found again once the unit is made.
    const TTreeNodeKey parentNode = FContext.Tree->TreeModel()->KeyOf(parent);
    TTheUnitType_Form* form = TheUnitType_Form();
    form->ProtocolOnly = false;
    const int list = serial ? TTheUnitType_Form::SerialList : TTheUnitType_Form::RadioList;
    TUnits* units = Units();
    if (units && form->FillUnitTypes(QString(), list) && form->ShowModal() == mrOk) {
        if (form->GetUnitType().isEmpty()) {
            MessageDlg(NoUnitType, TMsgDlgType::mtError, mbCancel);
        } else {
            const QString type = form->GetUnitType();
            const quint16 protocol = ProtocolIndex(form->GetProtocolNumber());
            unit = CreateShowingFailure(
                [&] { return units->AddUnitEx(units->GetCount(), type, hostID, serial ? 2 : 1, protocol); });
            if (unit) {
                FContext.Tree->SelectNode(PlaceUnitNode(unit, FContext.Tree->TreeModel()->NodeOfKey(parentNode)));
                if (const auto& clear = ProjectHost().ClearCompiledFlag)
                    clear();
            }
        }
    }
    FContext.Tree->Main_TreeViewChange(FContext.Tree->Selected());
    return unit;
}

void TUnitController::LoadNewUnitIntoSelected()
{
    TUnit* host = SelectedParentUnit();
    LoadNewUnit(FContext.Tree->Selected(), host ? host->GetUnitID() : QString());
}

bool TUnitController::LoadNewUnit(TTreeNode* parent, const QString& hostID)
{
    TProject* project = Project();
    if (!project || !Units())
        return false;
    // The parent is found again once the unit type was chosen.
    const TTreeNodeKey parentNode = FContext.Tree->TreeModel()->KeyOf(parent);
    const qint32 systemAddress = project->GetSystemAddress();
    bool gateway = false;
    // The unit made, read from the connected unit, named and placed is one
    // command: a failure anywhere leaves no part of it. A read that ends
    // without the unit (cancelled, or refused by the unit) takes the unit,
    // its node and a system address taken from the connected unit away
    // again and puts the files back.
    const bool done = RunProjectChange(project, [&] {
        TUnit* unit = LoadUnit(FContext.Tree->TreeModel()->NodeOfKey(parentNode), hostID);
        if (!unit)
            return false;
        // What the read raises passes on to the command, which shows it
        // once, after the project was put back.
        std::exception_ptr failure;
        bool loaded = false;
        TheProgress().RunWorker([&] {
            try {
                loaded = unit->LoadFromUnit(true);
                if (loaded)
                    NameLoadedUnit(unit);
            } catch (const ECancelProgress&) {
                throw;
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        if (!loaded) {
            TUnits* units = Units();
            const QString id = unit->GetUnitID();
            DeleteUnitNode(unit);
            units->DeleteUnitByID(id);
            if (project->GetSystemAddress() != systemAddress)
                project->SetSystemAddress(systemAddress);
            return false;
        }
        gateway = IsGatewayUnit(unit);
        Units()->ResolveAllMappingRefs();
        return true;
    });
    TheProgress().CloseIfShowing();
    if (done && !gateway)
        Inform(LoadingComplete);
    return done;
}

void TUnitController::NameLoadedUnit(TUnit* unit)
{
    unit->SetUnitName(unit->MakeUniqueName(unit->GetUnitName()));
    unit->SaveUnitRow();
    if (TTreeNode* node = FContext.Tree->FindNodeOfUnit(unit))
        FContext.Tree->TreeModel()->SetNodeCaption(node, unit->GetUnitName());
}

void TUnitController::UnitOptions_LoadNewClick()
{
    if (!ProjectOpen()) {
        MessageDlg(OpenProjectFirst, TMsgDlgType::mtError, mbOK);
        return;
    }
    UnitsLoadUnit_BitBtnClick();
}

void TUnitController::UnitsLoadUnit_BitBtnClick()
{
    WithWindowDisabled([this] {
        const auto close = qScopeGuard([] { TheProgress().CloseIfShowing(); });
        TTreeController& tree = *FContext.Tree;
        LoadNewUnit(tree.TopNodeOfKind(TTreeController::UnitsKind), QString());
        tree.Main_TreeViewChange(tree.Selected());
    });
}

// ---- Connected unit's address and protocol -----------------------------------------------------------

void TUnitController::MenuItem_LoadUnitAddressClick()
{
    if (!ProjectOpen()) {
        MessageDlg(OpenProjectFirst, TMsgDlgType::mtError, mbOK);
        return;
    }
    Units()->ReadUnitAddressCommand();
}

void TUnitController::MenuItem_ReadUserTypeClick()
{
    if (!ProjectOpen() || MessageDlg(QStringLiteral("Option available for gateway modules only, Continue?"),
                                     TMsgDlgType::mtConfirmation, mbOKCancel) == mrCancel)
        return;
    THourglass hourglass;
    TUserConfig image;
    MessageDlg(QStringLiteral("Configured Protocol Driver is: ") + image.GetConnectedProtocolName(),
               TMsgDlgType::mtInformation, mbOK);
}

// ---- Deleting, copying, retyping ------------------------------------------------------------------------

void TUnitController::DeleteUnit_BitBtnClick()
{
    TUnit* unit = SelectedUnit();
    if (!ProjectOpen() || !unit)
        return;
    const bool n8 = IsN8Unit(unit);
    const QString id = unit->GetUnitID();
    const int readAgain = ProjectReadAgainCount();
    // A delete whose records could not all be removed leaves the unit: the
    // project is put back as it was, and the unit's node is selected again
    // (its node went before the failure was known).
    const auto reselect = qScopeGuard([this, id, readAgain] {
        TUnits* units = Units();
        TUnit* again = ProjectReadAgainCount() != readAgain && units ? units->FindByID(id) : nullptr;
        if (TTreeNode* node = again ? FContext.Tree->FindNodeOfUnit(again) : nullptr)
            FContext.Tree->SelectNode(node);
    });
    RunProjectChange(Project(), [&] {
        if (!unit->ConfirmAndDelete())
            return false;
        // The unit is gone: its node goes without asking anything of it. The
        // node is found by the unit's address alone, compared and never
        // followed; it is looked for now because deleting the unit may have
        // made nodes anew (a host's serial units, the units' mapping lists).
        if (!n8)
            if (TTreeNode* node = FContext.Tree->FindNodeOfUnit(unit))
                FContext.Tree->DeleteNode(node);
        // The last serial unit without a host takes their node with it.
        RemoveEmptyUnassociatedNode();
        MarkProjectChanged();
        return true;
    });
}

void TUnitController::Context_DeleteClick()
{
    TTreeNode* node = FContext.Tree->Selected();
    if (!node || FContext.Tree->NodeKind(node) != TTreeController::UnitKind || !UnitOfNode(node)) {
        Inform(QStringLiteral("Select a Unit Node with the left mouse button before using the Delete function."));
        return;
    }
    DeleteUnit_BitBtnClick();
}

void TUnitController::Context_CopyClick()
{
    // A copy whose rows, element or settings could not all be written is
    // no copy: the project is put back as it was.
    RunProjectChange(Project(), [this] { return CopySelectedUnit(); });
}

bool TUnitController::CopySelectedUnit()
{
    TUnit* unit = SelectedUnit();
    TUnits* units = Units();
    if (!unit || !units) {
        Inform(QStringLiteral("Select a Unit Node with the left mouse button before using the Copy function."));
        return false;
    }
    if (!unit->Commands().Copy) {
        Inform(QStringLiteral("Copy feature not available for this unit type."));
        return false;
    }
    TTreeController& tree = *FContext.Tree;
    // The selected node is held by what it stands for: adding the copy
    // sorts the unit nodes, and a setting group may be made again.
    const TTreeNodeKey selected = tree.TreeModel()->KeyOf(tree.Selected());
    const TNodeGroup group = NodeGroupOf(tree.Selected());
    TUnit* copy = nullptr;
    if (group != TNodeGroup::HostSerialUnits && group != TNodeGroup::UnassociatedSerialUnits) {
        if (unit->ConfirmCopy())
            copy = AddNewUnit(unit->GetTypeName(), unit->GetProtocolTypeIndex());
    } else if (units->RefreshUnitAddressList() == 0) {
        Inform(NoHosts);
    } else if (unit->ConfirmCopy()) {
        // The copy goes where the serial unit's own node stands: asked from
        // one of its setting groups, that group's unit node is the one.
        TTreeNode* node = tree.TreeModel()->NodeOfKey(selected);
        if (node && IsSettingGroupKind(tree.NodeKind(node)))
            node = node->GetParent();
        TTreeNode* parent = node && tree.NodeKind(node) == TTreeController::UnitKind ? node->GetParent() : nullptr;
        copy = AddNewSerialUnit(parent, unit->GetTypeName(), unit->GetProtocolTypeIndex());
    }
    if (!copy)
        return false;
    // The copy may be renamed after the secondary address it takes. A copy
    // that cannot take the copied unit's settings whole (no location left
    // for a mapping at its gateway) is no copy: the failure passes on, and
    // the change scope puts the project back, the links its mappings took
    // with it.
    copy->CopyFrom(unit);
    FContext.Tree->ShowUnitName(copy);
    ReselectRootThen(selected);
    return true;
}

void TUnitController::ReplaceUnitReferences(const QString& oldID, const QString& newID)
{
    bool changed = false;
    if (TMappingsDB* mappings = MappingsDB())
        changed = mappings->RenameUnitReference(oldID, newID) || changed;
    if (TRmts240cDB* routes = Rmts240cDB())
        changed = routes->RenameUnitReference(oldID, newID) || changed;
    // The units' mapping lists are made again from the tables.
    if (changed)
        ReloadMappings();
}

namespace {

TMappings2* MappingsOfN8(const TUnit* unit)
{
    const TUnitN8Class* n8 = TUnitN8Class::AsUnitN8Class(const_cast<TUnit*>(unit));
    return n8 ? n8->GetMappings() : nullptr;
}

// The new unit keeps the old N8 unit's mappings: its container is of the
// same kind.
bool TakesOverN8Mappings(const TUnit& old, const TUnit& retyped)
{
    const TMappings2* own = MappingsOfN8(&old);
    const TMappings2* taker = MappingsOfN8(&retyped);
    return own && taker && own->CanBeTakenOverBy(*taker);
}

} // namespace

void TUnitController::CopyTo_MenuItemClick()
{
    THourglass hourglass;
    // A failure part way (a write the disk refuses) puts the project back
    // as it was, both units and every file, before it is shown.
    RunProjectChange(Project(), [this] { return RetypeSelectedUnit(); });
}

bool TUnitController::RetypeSelectedUnit()
{
    TUnit* old = SelectedUnit();
    TUnits* units = Units();
    if (!old || !units) {
        Inform(QStringLiteral("Select a Unit Node with the left mouse button before using this function."));
        return false;
    }
    if (IsGatewayUnit(old)) {
        ShowError(GatewayNotAllowed);
        return false;
    }
    // The old unit goes in the end as Delete Unit deletes it: a host of
    // serial units is refused as Delete Unit refuses it, before anything
    // changes.
    if (!IsN8Unit(old) && old->RefuseWhileHostingSerialUnits())
        return false;
    TTreeController& tree = *FContext.Tree;
    const TTreeNodeKey oldNode = tree.TreeModel()->KeyOf(tree.FindNodeOfUnit(old));
    // The new unit is made (its rows and its element written) before what
    // it can take over is known: a change that ends without one puts every
    // file of the project back as it was.
    TProject* project = FContext.Session ? FContext.Session->Project() : nullptr;
    TProjectFilesJournal files;
    const bool backedUp = project && project->GetBackedUp();
    const auto restoreFiles = [&] {
        if (project)
            project->RestoreFiles(files, backedUp);
    };
    // A serial unit keeps its host: the new type is one a serial unit can
    // have, made under the host's "Serial Units" as Load into it makes one.
    // A serial unit whose host is gone stays a serial unit without one,
    // under "Unassociated Serial Units", where the project opened again
    // puts it.
    const bool serial = old->HasVirtualAddress();
    TUnit* host = serial ? units->FindByID(old->GetParentUnitID()) : nullptr;
    TTreeNode* serialUnits = host ? HostSerialUnitsNode(host) : nullptr;
    TTreeNode* unassociated =
        serial && !serialUnits ? tree.TopNodeOfKind(TTreeController::UnassociatedSerialUnitsKind) : nullptr;
    const bool withoutHost = unassociated != nullptr;
    TUnit* unit = serialUnits    ? LoadUnit(serialUnits, host->GetUnitID())
                  : unassociated ? LoadUnit(unassociated, QString(), true)
                                 : LoadUnit(tree.TopNodeOfKind(TTreeController::UnitsKind), QString());
    if (!unit) {
        restoreFiles();
        return false;
    }
    // A refused change leaves the project as it was: the new unit goes
    // again, the files are put back and the old unit's node is selected.
    const auto undo = [&] {
        DeleteUnitNode(unit);
        units->DeleteUnitByID(unit->GetUnitID());
        restoreFiles();
        tree.SelectNode(tree.TreeModel()->NodeOfKey(oldNode));
    };
    const auto refuse = [&](const QString& message) {
        undo();
        ShowError(message);
    };
    if (IsGatewayUnit(unit)) {
        refuse(GatewayNotAllowed);
        return false;
    }
    // The new unit takes the old unit's base address once the old unit has
    // gone: whatever would refuse that address (for the whole block the new
    // type needs) is asked now, with the old unit left out. An address the
    // user picked for the new unit is where it ends: it takes the old
    // unit's place first, so that what names the old unit's address follows
    // as it follows an address change, then moves there; when the old
    // address cannot take the new type, the new unit stays where it was
    // picked.
    const int picked = unit->WasAddressPickedByHand() ? unit->GetLowestAddress() : -1;
    int baseAddress = old->GetLowestAddress();
    IUnitAddresses* addresses = unit->GetAddresses();
    QString refusal;
    if (addresses && baseAddress != unit->GetLowestAddress() &&
        !units->CheckUnitAddressReplacing(unit, old, addresses->Count(), QString::number(baseAddress), refusal)) {
        if (picked < 0) {
            refuse(refusal);
            return false;
        }
        baseAddress = picked;
    }
    // The mappings that name the old unit by an I/O point the new type
    // lacks cannot be kept: they are named first, and No leaves the project
    // as it was.
    // The mappings that relay through the old unit, when the new one cannot
    // relay, lose it from their paths as Delete Unit takes it out: they are
    // named in the same question.
    const QList<TRetypeLoss> losses = MappingsLostByRetype(*old, *unit);
    const QList<TRetypeLoss> leftPaths = LegacyPathsLeftByRetype(*units, *old, *unit);
    if ((!losses.isEmpty() || !leftPaths.isEmpty()) && !ConfirmRetypeLosses(*old, *unit, losses, leftPaths)) {
        undo();
        return false;
    }
    if (auto* io = dynamic_cast<TInputOutputs*>(unit->GetInputOutputs()))
        io->CopyFromUnit(old->GetUnitID());
    unit->SetDinDebounce(old->GetDinDebounce());
    unit->SetAinDebounce(old->GetAinDebounce());
    unit->SetNumTx(old->GetNumTx());
    unit->SetDinParalysis(old->GetDinParalysis());
    unit->SetPinParalysis(old->GetPinParalysis());
    unit->SetSampleTime(old->GetSampleTime());
    unit->SetWarmUpTime(old->GetWarmUpTime());
    if (ILegacyIOList* io = unit->GetInputOutputs())
        io->RefreshParalysis();
    unit->SetUnitName(old->GetUnitName());
    // The host it names stays named, as the old unit's row named it.
    if (withoutHost)
        unit->SetParentUnitID(old->GetParentUnitID());
    const QString oldID = old->GetUnitID();
    // The mappings that cannot be kept go with their links; the old unit's
    // other mappings keep their rows and links, which are then renamed to
    // the new unit with everything else that named the old one.
    for (const TRetypeLoss& loss : losses)
        loss.Delete();
    for (const TRetypeLoss& path : leftPaths)
        path.Delete();
    const bool n8MappingsKept = TakesOverN8Mappings(*old, *unit);
    if (n8MappingsKept)
        MappingsOfN8(unit)->TakeOverMappings(*MappingsOfN8(old));
    if (TakesOverBlockMappings(*old, *unit))
        TakeOverBlockMappings(*unit, *old);
    HandOverMappings(*units, *old);
    // What the old N8's mappings count and mark at other units goes with
    // it; the new unit links and marks what it took over below.
    if (TMappings2* own = MappingsOfN8(old))
        own->ReleaseLegacyLinks(false);
    // Whoever holds the old unit lets go of it, or follows it to the new one.
    AnnounceUnitGoing({TUnitGoing::Replaced, old, unit});
    DeleteUnitNode(old);
    units->DeleteUnitByID(oldID);
    // An address refused is told and the unit stays where it was made; a
    // write that fails passes on to the change scope.
    try {
        if (addresses)
            addresses->SetBaseAddress(baseAddress);
        unit->SaveUnitRow();
    } catch (const EAddressError& error) {
        ShowError(error.Message());
    }
    // What named the old unit names the new one, once the old unit has gone
    // with its own mappings (and the links they kept at their destinations)
    // and the new one is at the old address: the units' own lists (an N8
    // unit's mappings, a 720R-MT's block mappings), then the tables.
    units->ReplaceMappingUnitAll(unit, oldID, unit->GetUnitID());
    // The N8 mappings taken over name their units as they now stand, and
    // link and mark at their destinations what the old unit's did; its
    // addresses count the sources of its incoming mappings again.
    if (n8MappingsKept) {
        unit->ResolveMappingRefs();
        unit->RefreshAddresses();
    }
    // The 720R-MT images are written as they now stand before the tables
    // may have every unit's mappings read again.
    SettleRetypedBlockMappings(*units, *unit);
    ReplaceUnitReferences(oldID, unit->GetUnitID());
    CountRetypedUnitOutputs(*units, *unit);
    // The other N8 units' block mappings kept mark the registers they write
    // into at the new unit, as they did at the old one; their pages show
    // their incoming mappings again as they now link (the new unit their
    // sender).
    for (TUnit* other : units->Units())
        if (TMappings2* mappings = other != unit ? MappingsOfN8(other) : nullptr) {
            mappings->MarkRegistersUsedAt(*unit);
            if (TMappingsV1Incoming* incoming = mappings->GetLegacyIncoming())
                incoming->NotifyObservers(incoming, omRefresh, nullptr);
        }
    if (picked > 0 && unit->GetLowestAddress() != picked) {
        try {
            unit->SetAddress(picked, unit->HasSecondaryAddress());
            unit->SaveUnitRow();
        } catch (const EAddressError& error) {
            ShowError(error.Message());
        }
        units->ResolveAllMappingRefs();
    }
    // The new unit's pages were made when it was selected under the name and
    // address it was made with: they show the ones it took over.
    unit->NotifyObservers(unit, omValueChanged, nullptr);
    FContext.Tree->ShowUnitName(unit);
    RemoveEmptyUnassociatedNode();
    ReselectRootThen(tree.TreeModel()->KeyOf(tree.FindNodeOfUnit(unit)));
    return true;
}

QList<TRetypeLoss> TUnitController::MappingsLostByRetype(const TUnit& old, const TUnit& retyped) const
{
    TUnits* units = Units();
    if (!units)
        return {};
    QList<TRetypeLoss> losses = LegacyMappingsLostByRetype(*units, old, retyped);
    for (TUnit* unit : units->Units())
        if (const TMappings2* mappings = unit != &old ? MappingsOfN8(unit) : nullptr) {
            losses.append(mappings->LegacyWritesLostByRetype(old, retyped));
            losses.append(mappings->PeerMappingsLostByRetype(old, retyped));
        }
    // An N8 unit's own mappings stay with a new unit whose container is of
    // the same kind; any other type cannot keep them.
    if (const TMappings2* own = MappingsOfN8(&old); own && !TakesOverN8Mappings(old, retyped))
        losses.append(own->OwnMappingsLostByRetype());
    losses.append(BlockMappingsLostByRetype(*units, old, retyped));
    return losses;
}

bool TUnitController::ConfirmRetypeLosses(const TUnit& old, const TUnit& retyped, const QList<TRetypeLoss>& losses,
                                          const QList<TRetypeLoss>& leftPaths)
{
    const auto lines = [](const QList<TRetypeLoss>& named) {
        QStringList texts;
        for (const TRetypeLoss& each : named)
            texts.append(each.Text);
        return texts.join(CRLF);
    };
    QString text = QStringLiteral("Changing the Unit Type of '") + old.GetUnitName() + QStringLiteral("' to ") +
                   retyped.GetTypeName();
    if (!losses.isEmpty())
        text += QStringLiteral(" deletes these mappings, whose I/O or repeaters the new unit type does not have:") +
                CRLF + CRLF + lines(losses);
    if (!leftPaths.isEmpty())
        text += (losses.isEmpty() ? QString() : CRLF + CRLF + QStringLiteral("It")) + QStringLiteral(" takes '") +
                old.GetUnitName() +
                QStringLiteral("' out of the repeater path of these mappings, as the new unit type cannot repeat:") +
                CRLF + CRLF + lines(leftPaths);
    return MessageDlg(text + CRLF + CRLF +
                          QStringLiteral("All units that have these mappings will have to be reprogrammed. Are you "
                                         "sure?"),
                      TMsgDlgType::mtWarning, mbYesNo) == mrYes;
}

void TUnitController::Context_SelectSerialUnitsHostClick()
{
    TTreeController& tree = *FContext.Tree;
    TTreeNode* node = tree.Selected();
    TUnit* unit = UnitOfNode(node);
    TUnits* units = Units();
    if (!units || tree.NodeKind(node) != TTreeController::UnitKind || !unit || !unit->HasVirtualAddress()) {
        Inform(QStringLiteral("Select a serial unit to perform this task"));
        return;
    }
    if (units->RefreshUnitAddressList() == 0) {
        Inform(NoHosts);
        return;
    }
    TForm_UnitsList* form = TheUnitsList_Form();
    form->ShowUnits(units->GetAddressMap(),
                    QStringLiteral("Select a host unit for '") + unit->GetUnitName() + QStringLiteral("'"));
    if (form->ShowModal() != mrOk)
        return;
    TUnit* host = form->SelectedItem ? form->SelectedItem->Unit : nullptr;
    if (!host) {
        Inform(QStringLiteral("No unit selected"));
        return;
    }
    if (!host->HasPlainRadioAddress())
        return;
    QString message;
    bool moved = false;
    // A move the files could not all take is no move: the project is put
    // back and read again before the failure shows.
    const bool done = RunProjectChange(Project(), [&] {
        moved = units->ChangeHostUnit(unit, host, message);
        return moved;
    });
    if (!done) {
        if (!moved && !message.isEmpty())
            ShowError(message);
        return;
    }
    tree.SelectNode(PlaceUnitNode(unit, HostSerialUnitsNode(host)));
    RemoveEmptyUnassociatedNode();
}
