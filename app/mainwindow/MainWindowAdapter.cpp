/*
 * Passes the requests of pages and dialogs on to the parts of the main window and keeps no state
 * but the window reference. The parts are looked up in the window at the time of the call, so
 * queries about the project and the selection answer null or false while the session or tree
 * controller does not exist. Commands such as closing a project or showing a page have no such
 * check and need their controller or page host to be in place.
 */
#include "app/mainwindow/MainWindowAdapter.h"

#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/PageHost.h"
#include "views/tree/ProjectTreeModel.h"

QWidget* TMainWindowAdapter::Widget()
{
    return &FWindow;
}

bool TMainWindowAdapter::RepeaterSupport() const
{
    return FWindow.RepeaterSupport;
}

bool TMainWindowAdapter::Version1ProtocolSupport() const
{
    return FWindow.Version1ProtocolSupport;
}

TProject* TMainWindowAdapter::Project() const
{
    // Null has two sources here, no session yet or a session without a project, and the caller
    // cannot tell them apart.
    return FWindow.Session ? FWindow.Session->Project() : nullptr;
}

TUnits* TMainWindowAdapter::Units() const
{
    return FWindow.Session ? FWindow.Session->Units() : nullptr;
}

bool TMainWindowAdapter::ProjectIsOpen() const
{
    return FWindow.Session && FWindow.Session->IsOpen();
}

// The leading :: in the body picks the free function of the same name; without it the method would
// call itself without end.
void TMainWindowAdapter::MarkProjectChanged()
{
    ::MarkProjectChanged();
}

void TMainWindowAdapter::UpdateRecentProjectEntry()
{
    if (FWindow.Projects)
        FWindow.Projects->UpdateRecentProjectEntry();
}

void TMainWindowAdapter::CloseProject()
{
    FWindow.Projects->CloseProject();
}

bool TMainWindowAdapter::CloseAndOpenSelectedProject(const TProjectOpenOptions& options)
{
    return FWindow.Projects->CloseAndOpenSelectedProject(options);
}

int TMainWindowAdapter::MappingsReloadCount() const
{
    return ::MappingsReloadCount();
}

TTreeNode* TMainWindowAdapter::SelectedNode() const
{
    return FWindow.Tree ? FWindow.Tree->Selected() : nullptr;
}

TUnit* TMainWindowAdapter::SelectedUnit() const
{
    return FWindow.Tree ? FWindow.Tree->SelectedUnit() : nullptr;
}

TUnit* TMainWindowAdapter::SelectedParentUnit() const
{
    return FWindow.Tree ? FWindow.Tree->SelectedParentUnit() : nullptr;
}

TUnit* TMainWindowAdapter::SelectedSerialHost() const
{
    return FWindow.Tree ? FWindow.Tree->SelectedSerialHost() : nullptr;
}

TMappings* TMainWindowAdapter::SelectedMappings() const
{
    return FWindow.Tree ? FWindow.Tree->SelectedMappings() : nullptr;
}

TMaps240c* TMainWindowAdapter::SelectedMaps240c() const
{
    return FWindow.Tree ? FWindow.Tree->SelectedMaps240c() : nullptr;
}

bool TMainWindowAdapter::SelectParentNode()
{
    return FWindow.Tree && FWindow.Tree->SelectParentNode();
}

void TMainWindowAdapter::SetProjectNodeCaption(const QString& caption)
{
    // The caption is dropped when there is no tree controller or no project node, so it is not
    // kept for a tree built later.
    if (FWindow.Tree)
        if (TTreeNode* node = FWindow.Tree->ProjectNode())
            FWindow.Tree->TreeModel()->SetNodeCaption(node, caption);
}

void TMainWindowAdapter::RebuildSelectedUnitNode()
{
    FWindow.Tree->RebuildSelectedUnitNode();
}

void TMainWindowAdapter::ShowUnitName(TUnit* unit)
{
    if (FWindow.Tree)
        FWindow.Tree->ShowUnitName(unit);
}

void TMainWindowAdapter::SetFinishTablesEditing(std::function<void()> finish)
{
    // The new callback replaces the one set before, and an empty function clears it. Without a
    // tree controller it is discarded.
    if (FWindow.Tree)
        FWindow.Tree->FinishTablesEditing = std::move(finish);
}

TUnit* TMainWindowAdapter::AddSerialUnitUnderSelected(const QString& typeName, int protocol)
{
    return FWindow.Units->AddSerialUnitUnderSelected(typeName, protocol);
}

void TMainWindowAdapter::LoadNewUnitIntoSelected()
{
    FWindow.Units->LoadNewUnitIntoSelected();
}

void TMainWindowAdapter::ShowSelectedPage()
{
    FWindow.Units->ShowSelectedPage();
}

void TMainWindowAdapter::ShowBlankPage()
{
    FWindow.Pages->ShowBlankPage();
}

void TMainWindowAdapter::SetSocketIPAddress(TEthernetConfig& image, bool takePage)
{
    ::SetSocketIPAddress(image, takePage);
}
