// "Profibus Network configuration": the editor of one Profibus DP master
// network. The installed GSD files form a device catalogue; the network is a
// bus line with one node panel per station; the station list shows the
// stations' addresses or the module slots of the selected slave. Slaves and
// modules are added by dragging from the catalogue, moved, deleted and
// edited in their property dialogs; GSD files are installed, viewed and
// uninstalled here. The editor keeps no data of its own: it works on the
// master database and the program's GSD library.
#pragma once

#include "views/FormBase.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <vector>

class QDropEvent;
class QLabel;
class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TGSDFile;
class TGSDModule;
class TProfibusDatabase;
class TProfibusDatabaseEntry;
class TProfibusListWidget;
class TProfibusMstrConfig;
class TTheProfiMstr_Form;
class TTheProfiMstrProperties_Form;
class TTheProfiModuleProperties_Form;

// One station's panel: its caption and its picture.
class TProfiNodePanel : public QFrame
{
    Q_OBJECT
public:
    TProfiNodePanel(TTheProfiMstr_Form& form, QWidget* parent, int index);
    int Index() const { return FIndex; }
    bool IsMaster() const { return FIndex == 0; }
    bool GSDMissing() const { return FGSDMissing; }
    void SetGSDMissing(bool missing) { FGSDMissing = missing; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    // The panel's width that shows the caption whole.
    int WidthFor(const QString& caption) const;
    // The panel's width; the caption takes all of it but the margins.
    void SetPanelWidth(int width);
    void SetPicture(const QPixmap& picture);
    void ShowSelected(bool selected);
    bool IsShownSelected() const { return FSelected; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TTheProfiMstr_Form* FForm = nullptr;
    int FIndex;
    bool FGSDMissing = false;
    bool FSelected = false;
    QLabel* FCaption = nullptr;
    QLabel* FPicture = nullptr;
};

class TTheProfiMstr_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TTheProfiMstr_Form(QWidget* owner = nullptr);
    ~TTheProfiMstr_Form() override;

    // Shows the editor modally for the configuration; answers whether the
    // database is still to be saved (false after an uninstall saved it).
    bool ShowModalFor(TProfibusMstrConfig& config);
    // Prepares the editor for the configuration without showing it.
    void Open(TProfibusMstrConfig& config);
    // Frees the panels and forgets the configuration.
    void Finish();
    bool SaveOnClose() const { return FSaveOnClose; }

    // How a file is shown to the user (the desktop's viewer); false when
    // no program took it. Tests replace it.
    static std::function<bool(const QString& path)> OnViewFile;

    // ---- Panels ----
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    TProfiNodePanel* Panel(int index) const;
    int SelectedPanel() const { return FSelected; }
    void BuildPanels();
    void SelectPanel(int index);
    // Double click or "Properties": the panel's dialog (or the missing GSD
    // file's warning); the master's station list shows the addresses as the
    // dialog left them.
    void OpenPanel(int index);
    // "Delete" on the selected panel or on a slave row.
    void DeleteSelectedSlave();

    // ---- Catalogue ----
    QTreeWidget* Catalogue() const { return FCatalogue; }
    void BuildCatalogue();
    // The file or module a catalogue node holds; nullptr for others.
    static const TGSDFile* NodeFile(const QTreeWidgetItem* item);
    static const TGSDModule* NodeModule(const QTreeWidgetItem* item);
    QTreeWidgetItem* FindFileNode(const TGSDFile* file) const;
    // "Goto GSD": the catalogue node of the selected slave's file (with the
    // master panel selected, the slave of the selected station row).
    void GotoGSD();

    // ---- Station list ----
    TProfibusListWidget* StationList() const { return FStations; }
    void ShowStationList();
    void ClickStationRow(int row);
    void DoubleClickStationRow(int row);
    void DeleteStationRow(int row);

    // ---- Drops ----
    // A GSD file onto the bus: a slave at the lowest free address.
    void DropFileOnBus(const std::shared_ptr<const TGSDFile>& file);
    // Onto a station row of the address view: a slave at an empty row's
    // address; nothing on an occupied row.
    void DropFileOnRow(const std::shared_ptr<const TGSDFile>& file, int row);
    // A module of the selected modular slave's file onto a slot row.
    void DropModuleOnRow(const TGSDModule& module, int row);
    // A station row onto another: the slave moves to an empty row's address
    // (address view); a module row onto another: the module moves (module
    // view).
    void DropRowOnRow(int source, int target);
    // Whether a drop onto the form at `position` (form coordinates of the
    // network area) lands on the bus.
    bool IsOnBus(const QPoint& position) const;
    // Whether a drag from `source` is one the network area takes in: a GSD
    // file node of the catalogue. Where it may drop is IsOnBus.
    bool AcceptsNetworkDrag(const QObject* source) const;
    // A drop onto the network area: on the bus, a slave for the dragged file
    // at the lowest free address (false, and nothing added, elsewhere).
    bool DropOnNetwork(const QObject* source, const QPoint& position);
    // Where a drag event comes from (the event's own source). Tests that
    // send drag events by hand, with no drag running, replace it.
    static std::function<const QObject*(const QDropEvent&)> OnDragSource;
    // "Add to Network": a slave for the file at the lowest free address,
    // not selected.
    void AddToNetwork(const std::shared_ptr<const TGSDFile>& file);

    // ---- GSD files ----
    // Copies the file into the install folder and adds it to the library;
    // false after the message when it cannot (a file of that name exists).
    // The slaves that waited for it, in every master of the project, take
    // it and count in their master's target rotation time; when a master's
    // watchdog cannot take them, or another master that took them cannot
    // be stored, the file is refused whole: it leaves the folder and the
    // library again.
    bool InstallGSDFile(const QString& path);
    bool InstallPictureFile(const QString& path);
    // The menu commands: choose a file, then install (asking for its
    // picture) or view it.
    void InstallGSDFileCommand();
    void ViewGSDFileCommand();
    void ViewGSDFile(const TGSDFile& file);
    // Asks, deletes the file, saves the database, takes the file out of the
    // library and closes the editor; the page that opened the editor loads
    // the mappings again once it has closed. The file's slaves, in every
    // master of the project, no longer count in their master's target
    // rotation time (unless another file of their ident takes its place),
    // and the other masters that changed are saved too. When a master's
    // watchdog cannot be calculated without them nothing happens after the
    // message. False when nothing happened.
    bool UninstallGSDFile(const std::shared_ptr<const TGSDFile>& file);

    // The editor runs inside the command that opened it. When a project
    // file could not be written (now or by a step before), it closes
    // without storing anything more: its command puts the whole project
    // back and says why, once. Answers whether it closed.
    bool EndAfterWriteFailure();

    QLabel* DescriptionLabel() const { return FDescription; }
    QWidget* NetworkArea() const { return FNetwork; }
    TTheProfiMstrProperties_Form& MasterProperties();
    TTheProfiModuleProperties_Form& ModuleProperties();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TProfiNodePanel;
    friend class TProfibusNetworkArea;
    TProfibusDatabaseEntry* PanelSlave(int index) const;
    // With the master's station list shown: an empty row whose address no
    // station has, a slave's address (not 0).
    bool IsFreeStationRow(int row) const;
    void PlacePanels();
    // Runs one change of the network. A change refused (its message shown)
    // leaves the editor open; a failed write ends it. Answers whether the
    // change went through.
    bool RunChange(const std::function<void()>& change);
    // The panels made again and the selected one shown again (its slaves'
    // slots may have been made anew).
    void RefreshNetwork();
    // Saves the databases of the other masters among them; raises when one
    // cannot be stored.
    void SaveOtherDatabases(const std::vector<TProfibusDatabase*>& databases);
    // The caption the panel is made with, and the one it shows selected
    // (they differ for a slave whose GSD file is missing).
    QString PanelCaption(int index, bool selected) const;
    // Every panel as wide as the widest caption needs (at least the usual
    // width).
    void SizePanels();
    void RefreshCaption(int index);
    // Shows the file in the desktop's viewer, or says why it cannot.
    void ViewFile(const QString& path);
    QPixmap PanelPicture(int index) const;
    int NewSlavePanel(int slaveIndex);
    void PanelMenu(int index, const QPoint& globalPosition);
    void CatalogueMenu(const QPoint& position);
    void StationMenu(const QPoint& position);
    int StationRowAt(const QPoint& viewportPosition) const;
    void PaintBus(QPainter& painter);

    TProfibusMstrConfig* FConfig = nullptr;
    TProfibusDatabase* FDatabase = nullptr;
    bool FSaveOnClose = false;
    int FSelected = -1;
    // Set while the station list is filled again.
    bool FFillingStations = false;
    std::vector<TProfiNodePanel*> FPanels;
    int FPanelWidth = 0;
    QSplitter* FSplitter = nullptr;
    QTreeWidget* FCatalogue = nullptr;
    QWidget* FNetwork = nullptr;
    QLabel* FDescription = nullptr;
    TProfibusListWidget* FStations = nullptr;
    std::unique_ptr<TTheProfiMstrProperties_Form> FMasterProperties;
    std::unique_ptr<TTheProfiModuleProperties_Form> FModuleProperties;
};
