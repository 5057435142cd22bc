// What the pages, the dialogs and the commands outside the main window ask of
// it: the open project, the tree's selection and the few node operations a
// page triggers, and the unit and project commands its buttons start.
//
// The main window answers it (TMainWindowAdapter) and hands it to the page
// host, which gives it to every page; code that is not a page finds it
// through MainWindowShellSeam() while a main window exists. A page test
// gives the host a small fake instead.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>

#include <functional>

class QWidget;
class TEthernetConfig;
class TMappings;
class TMaps240c;
class TProject;
class TTreeNode;
class TUnit;
class TUnits;

// The three open options in the order of the project commands' table.
struct TProjectOpenOptions
{
    bool OfferBackup = true;
    bool NoBackup = false;
    bool Quiet = false;
};

class IMainWindow
{
public:
    virtual ~IMainWindow() = default;

    // ---- The window ----
    // The window (owner of the dialogs a page opens).
    virtual QWidget* Widget() = 0;
    // The settings' repeater and version 1 protocol support.
    virtual bool RepeaterSupport() const = 0;
    virtual bool Version1ProtocolSupport() const = 0;

    // ---- The open project ----
    // The project, or nullptr.
    virtual TProject* Project() const = 0;
    // The project's unit list, or nullptr.
    virtual TUnits* Units() const = 0;
    // A project exists and its tree is built.
    virtual bool ProjectIsOpen() const = 0;
    // A change to the open project's files: it is no longer backed up.
    virtual void MarkProjectChanged() = 0;
    // The open project's entry of the recent list is written again (its
    // name or backup folder changed).
    virtual void UpdateRecentProjectEntry() = 0;
    // The project closes without asking (tree and project freed, the
    // application settings read again).
    virtual void CloseProject() = 0;
    // The project closes, then the one chosen in the project location dialog
    // opens; false when none opened.
    virtual bool CloseAndOpenSelectedProject(const TProjectOpenOptions& options) = 0;
    // How many times every unit's mapping lists were made anew: a page that
    // holds a list across a dialog compares it before and after.
    virtual int MappingsReloadCount() const = 0;

    // ---- The tree ----
    virtual TTreeNode* SelectedNode() const = 0;
    // The unit of the selected node / of its parent (nullptr when none).
    virtual TUnit* SelectedUnit() const = 0;
    virtual TUnit* SelectedParentUnit() const = 0;
    // The unit of the selection's host unit node.
    virtual TUnit* SelectedSerialHost() const = 0;
    virtual TMappings* SelectedMappings() const = 0;
    virtual TMaps240c* SelectedMaps240c() const = 0;
    // Selects the selected node's parent; false when it stayed.
    virtual bool SelectParentNode() = 0;
    // The project node shows the project's name.
    virtual void SetProjectNodeCaption(const QString& caption) = 0;
    // The selected legacy unit's node made again (see the tree controller).
    virtual void RebuildSelectedUnitNode() = 0;
    // The unit's node shows the unit's name and moves to its place in the
    // tree's sort; the selection and the page shown stay.
    virtual void ShowUnitName(TUnit* unit) = 0;
    // The 720R-MT tables frame: its edit is finished before the selection
    // leaves its node.
    virtual void SetFinishTablesEditing(std::function<void()> finish) = 0;

    // ---- Unit commands ----
    // A new serial unit of the type under the selected host's "Serial Units"
    // node; nullptr when none was made.
    virtual TUnit* AddSerialUnitUnderSelected(const QString& typeName, int protocol) = 0;
    // Load into New under the selected node: the unit type dialog, then a
    // unit of the chosen type read from the connected unit, as one command
    // (nothing of it is kept when it fails or is cancelled).
    virtual void LoadNewUnitIntoSelected() = 0;
    // The page of the selected node shown again.
    virtual void ShowSelectedPage() = 0;
    // The blank page.
    virtual void ShowBlankPage() = 0;

    // ---- Gateways ----
    // "Network Debug Options": the image's IP address goes to the debug
    // socket (the page goes into the image first unless `takePage` is false).
    virtual void SetSocketIPAddress(TEthernetConfig& image, bool takePage) = 0;
};

// The main window's answer while one exists (it installs itself), else
// nullptr.
TSeam<IMainWindow*>& MainWindowShellSeam();
inline IMainWindow* TheMainWindow()
{
    return MainWindowShellSeam().Get();
}
