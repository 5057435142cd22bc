// The main window's answer to what pages and dialogs ask of it (IMainWindow):
// each member goes to the session, the tree controller, the project or unit
// controller or the page host the window made. The window owns it and hands
// it to its page host.
#pragma once

#include "app/shell/MainWindow.h"

class TTheMainForm;

class TMainWindowAdapter : public IMainWindow
{
public:
    explicit TMainWindowAdapter(TTheMainForm& window) : FWindow(window) {}

    QWidget* Widget() override;
    bool RepeaterSupport() const override;
    bool Version1ProtocolSupport() const override;

    TProject* Project() const override;
    TUnits* Units() const override;
    bool ProjectIsOpen() const override;
    void MarkProjectChanged() override;
    void UpdateRecentProjectEntry() override;
    void CloseProject() override;
    bool CloseAndOpenSelectedProject(const TProjectOpenOptions& options) override;
    int MappingsReloadCount() const override;

    TTreeNode* SelectedNode() const override;
    TUnit* SelectedUnit() const override;
    TUnit* SelectedParentUnit() const override;
    TUnit* SelectedSerialHost() const override;
    TMappings* SelectedMappings() const override;
    TMaps240c* SelectedMaps240c() const override;
    bool SelectParentNode() override;
    void SetProjectNodeCaption(const QString& caption) override;
    void RebuildSelectedUnitNode() override;
    void ShowUnitName(TUnit* unit) override;
    void SetFinishTablesEditing(std::function<void()> finish) override;

    TUnit* AddSerialUnitUnderSelected(const QString& typeName, int protocol) override;
    void LoadNewUnitIntoSelected() override;
    void ShowSelectedPage() override;
    void ShowBlankPage() override;

    void SetSocketIPAddress(TEthernetConfig& image, bool takePage) override;

private:
    TTheMainForm& FWindow;
};
