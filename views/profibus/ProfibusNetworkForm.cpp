#include "views/profibus/ProfibusNetworkForm.h"

#include "foundation/core/Globals.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "gateways/profibus/GSDLibrary.h"
#include "gateways/profibus/ProfibusEditing.h"
#include "gateways/profibus/ProfibusGSDChange.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "gateways/profibus/ProfibusModules.h"
#include "project/folder/ProjectChangeScope.h"
#include "views/profibus/ProfibusListWidget.h"
#include "views/profibus/ProfibusMasterPropertiesForm.h"
#include "views/profibus/ProfibusPropertiesForm.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum TNodeKind
{
    RootNode,
    FamilyNode,
    FileNode,
    ModuleNode
};
constexpr int KindRole = Qt::UserRole;
constexpr int PointerRole = Qt::UserRole + 1;
constexpr int FamilyRole = Qt::UserRole + 2;

const QString GSDFilter = QStringLiteral("GS* Files (*.gs*)");

QString ProgramPicture(const QString& name)
{
    return QDir(ProgramGSDFolder()).filePath(name);
}

// The node picture of the list when a panel has no picture file.
QPixmap FallbackPicture(bool master)
{
    QPixmap picture(70, 40);
    picture.fill(master ? QColor(0x40, 0x60, 0xA0) : QColor(0x60, 0x90, 0x60));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, master ? QStringLiteral("DP-M") : QStringLiteral("DP-S"));
    return picture;
}

// Whether one of the folders holds a file of the name. Names compare without
// regard to case: "A.GSD" beside "a.gsd" would list the device twice too.
bool FolderHoldsName(const QStringList& folders, const QString& name)
{
    for (const QString& folder : folders) {
        const QStringList held = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        if (held.contains(name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Copies the file into `folder` under its own name; refused when `folder` or
// one of the `others` holds a file of that name.
bool CopyInto(const QString& path, const QString& folder, const QStringList& others = {})
{
    QDir().mkpath(folder);
    const QString name = QFileInfo(path).fileName();
    const QString target = QDir(folder).filePath(name);
    if (QFileInfo::exists(target) || FolderHoldsName(others, name) || !QFile::copy(path, target)) {
        ShowError(QStringLiteral("Unable to copy file - a file with the same name may already exist."));
        return false;
    }
    return true;
}

// The library's shared handle of a file of a catalogue node.
std::shared_ptr<const TGSDFile> LibraryFile(const TGSDFile* file)
{
    for (int n = 0; file != nullptr && n < TheGSDLibrary().Count(); ++n)
        if (TheGSDLibrary().Files(n).get() == file)
            return TheGSDLibrary().Files(n);
    return nullptr;
}

// Lets the user choose an existing file; false when cancelled.
bool ChooseFile(const QString& title, const QString& filter, QString& path)
{
    TFileDialogOptions options;
    options.Title = title;
    options.Filter = filter;
    options.InitialDir = QDir::currentPath();
    return Prompt().OpenFileDialog(options, path);
}

QString InstallFolder()
{
    const TGSDLibraryHost* host = GSDLibrarySeam().Get();
    return host != nullptr ? host->GetInstallFolder() : UserGSDFolder();
}

// Every folder the library reads files from: a file installed under a name
// one of them holds would be listed twice.
QStringList LibraryFolders()
{
    const TGSDLibraryHost* host = GSDLibrarySeam().Get();
    return host != nullptr ? host->GetFolders() : QStringList{UserGSDFolder()};
}

} // namespace

// The network area: draws the bus and takes the catalogue's drops.
class TProfibusNetworkArea : public QWidget
{
public:
    TProfibusNetworkArea(TTheProfiMstr_Form& form, QWidget* parent) : QWidget(parent), FForm(form)
    {
        setAcceptDrops(true);
        setMinimumHeight(ScalePixels(220));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        FForm.PaintBus(painter);
    }
    // A drag from the catalogue is taken in wherever it enters the area (at
    // an edge, as a rule); whether it may be dropped is judged at each move
    // and at the drop: only on the bus.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        Answer(event, FForm.AcceptsNetworkDrag(TTheProfiMstr_Form::OnDragSource(*event)));
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        Answer(event, FForm.AcceptsNetworkDrag(TTheProfiMstr_Form::OnDragSource(*event)) &&
                          FForm.IsOnBus(event->position().toPoint()));
    }
    void dropEvent(QDropEvent* event) override
    {
        Answer(event, FForm.DropOnNetwork(TTheProfiMstr_Form::OnDragSource(*event), event->position().toPoint()));
    }

private:
    static void Answer(QDropEvent* event, bool accepted)
    {
        if (accepted)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    TTheProfiMstr_Form& FForm;
};

std::function<bool(const QString&)> TTheProfiMstr_Form::OnViewFile = [](const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
};

std::function<const QObject*(const QDropEvent&)> TTheProfiMstr_Form::OnDragSource = [](const QDropEvent& event) {
    return static_cast<const QObject*>(event.source());
};

// ---- TProfiNodePanel ----

TProfiNodePanel::TProfiNodePanel(TTheProfiMstr_Form& form, QWidget* parent, int index)
    : QFrame(parent), FForm(&form), FIndex(index)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A click focuses the panel, and the focus comes back to it when a
    // dialog opened from it closes.
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(ScalePixels(78), ScalePixels(60));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    FCaption = new QLabel(this);
    FCaption->setFixedWidth(ScalePixels(70));
    FCaption->setAutoFillBackground(true);
    FPicture = new QLabel(this);
    FPicture->setFixedSize(ScalePixels(70), ScalePixels(40));
    FPicture->setScaledContents(true);
    layout->addWidget(FCaption);
    layout->addWidget(FPicture, 0, Qt::AlignHCenter);
    ShowSelected(false);
}

QString TProfiNodePanel::Caption() const
{
    return FCaption->text();
}

void TProfiNodePanel::SetCaption(const QString& caption)
{
    FCaption->setText(caption);
    FCaption->setToolTip(caption);
}

int TProfiNodePanel::WidthFor(const QString& caption) const
{
    // The caption's margins within the panel, as at the usual width.
    const int margins = ScalePixels(78) - ScalePixels(70);
    return FCaption->fontMetrics().horizontalAdvance(caption) + 2 * FCaption->margin() + 4 + margins;
}

void TProfiNodePanel::SetPanelWidth(int width)
{
    setFixedSize(width, ScalePixels(60));
    FCaption->setFixedWidth(width - (ScalePixels(78) - ScalePixels(70)));
}

void TProfiNodePanel::SetPicture(const QPixmap& picture)
{
    FPicture->setPixmap(picture);
}

void TProfiNodePanel::ShowSelected(bool selected)
{
    FSelected = selected;
    // The colours come from the panel's own palette: the caption's holds
    // those of its last state, and a caption once shown selected would keep
    // the selected text colour.
    const QPalette colours = palette();
    QPalette caption = FCaption->palette();
    const QColor active = FGSDMissing ? QColor(Qt::red) : colours.color(QPalette::Active, QPalette::Highlight);
    caption.setColor(QPalette::Window, selected ? active : colours.color(QPalette::Inactive, QPalette::Mid));
    caption.setColor(QPalette::WindowText, selected ? colours.color(QPalette::Active, QPalette::HighlightedText)
                                                    : colours.color(QPalette::Inactive, QPalette::WindowText));
    FCaption->setPalette(caption);
}

void TProfiNodePanel::mousePressEvent(QMouseEvent* event)
{
    FForm->SelectPanel(FIndex);
    setFocus();
    QFrame::mousePressEvent(event);
}

void TProfiNodePanel::mouseDoubleClickEvent(QMouseEvent*)
{
    FForm->OpenPanel(FIndex);
}

void TProfiNodePanel::contextMenuEvent(QContextMenuEvent* event)
{
    if (FForm->SelectedPanel() == FIndex)
        FForm->PanelMenu(FIndex, event->globalPos());
}

// ---- TTheProfiMstr_Form ----

TTheProfiMstr_Form::TTheProfiMstr_Form(QWidget* owner) : TForm_Base(owner)
{
    setWindowTitle(QStringLiteral("Profibus Network configuration"));
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Install GSD File"), this, [this] { InstallGSDFileCommand(); });
    file->addAction(QStringLiteral("View GSD File"), this, [this] { ViewGSDFileCommand(); });
    layout->setMenuBar(menuBar);

    FSplitter = new QSplitter(this);
    layout->addWidget(FSplitter);
    FCatalogue = new QTreeWidget(FSplitter);
    FCatalogue->setObjectName(QStringLiteral("DeviceCatalog_TreeView"));
    FCatalogue->setHeaderHidden(true);
    FCatalogue->setDragEnabled(true);
    FCatalogue->setDragDropMode(QAbstractItemView::DragOnly);
    FCatalogue->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FCatalogue, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { CatalogueMenu(at); });

    auto* right = new QWidget(FSplitter);
    auto* rightLayout = new QVBoxLayout(right);
    FDescription = new QLabel(right);
    FDescription->setObjectName(QStringLiteral("SlaveDescr_Label"));
    rightLayout->addWidget(FDescription);
    // A network wider than the window scrolls sideways.
    auto* networkScroll = new QScrollArea(right);
    networkScroll->setFrameShape(QFrame::NoFrame);
    networkScroll->setWidgetResizable(true);
    networkScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FNetwork = new TProfibusNetworkArea(*this, networkScroll);
    networkScroll->setWidget(FNetwork);
    networkScroll->setMinimumHeight(FNetwork->minimumHeight() +
                                    networkScroll->horizontalScrollBar()->sizeHint().height());
    rightLayout->addWidget(networkScroll);
    FStations = new TProfibusListWidget(right);
    FStations->setObjectName(QStringLiteral("SlaveParam_ListView"));
    FStations->setDragEnabled(true);
    FStations->setAcceptDrops(true);
    FStations->setDragDropMode(QAbstractItemView::DragDrop);
    FStations->viewport()->installEventFilter(this);
    FStations->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(FStations, 1);
    FSplitter->setStretchFactor(1, 1);
    connect(FStations, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { StationMenu(at); });
    // The station of the current row, however the user moves it: a click,
    // a key, a press that starts a drag.
    connect(FStations, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ClickStationRow(FStations->indexOfTopLevelItem(item)); });
    connect(FStations, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A list being filled again moves its current row: that is no
        // user's move.
        if (item != nullptr && !FFillingStations)
            ClickStationRow(FStations->indexOfTopLevelItem(item));
    });
    connect(FStations, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { DoubleClickStationRow(FStations->indexOfTopLevelItem(item)); });
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { PlacePanels(); });
    resize(ScalePixels(900), ScalePixels(600));
}

TTheProfiMstr_Form::~TTheProfiMstr_Form()
{
    Finish();
}

TTheProfiMstrProperties_Form& TTheProfiMstr_Form::MasterProperties()
{
    if (!FMasterProperties)
        FMasterProperties = std::make_unique<TTheProfiMstrProperties_Form>(this);
    return *FMasterProperties;
}

TTheProfiModuleProperties_Form& TTheProfiMstr_Form::ModuleProperties()
{
    if (!FModuleProperties)
        FModuleProperties = std::make_unique<TTheProfiModuleProperties_Form>(this);
    return *FModuleProperties;
}

bool TTheProfiMstr_Form::ShowModalFor(TProfibusMstrConfig& config)
{
    Open(config);
    if (QWidget* main = parentWidget())
        resize(main->size());
    ShowModal();
    const bool save = FSaveOnClose;
    Finish();
    return save;
}

void TTheProfiMstr_Form::Open(TProfibusMstrConfig& config)
{
    FSaveOnClose = true;
    FDescription->clear();
    FSelected = -1;
    FConfig = &config;
    FDatabase = &config.Database();
    FDatabase->SetNetworkList(FStations);
    BuildPanels();
    BuildCatalogue();
    SelectPanel(0);
}

void TTheProfiMstr_Form::Finish()
{
    for (TProfiNodePanel* panel : FPanels)
        delete panel;
    FPanels.clear();
    FSelected = -1;
    if (FDatabase != nullptr)
        FDatabase->SetNetworkList(nullptr);
    FStations->Clear();
    FDatabase = nullptr;
    FConfig = nullptr;
}

TProfiNodePanel* TTheProfiMstr_Form::Panel(int index) const
{
    return index >= 0 && index < PanelCount() ? FPanels[std::size_t(index)] : nullptr;
}

TProfibusDatabaseEntry* TTheProfiMstr_Form::PanelSlave(int index) const
{
    return index >= 1 && FDatabase != nullptr && index - 1 < FDatabase->SlaveCount() ? FDatabase->GetSlave(index - 1)
                                                                                     : nullptr;
}

// ---- Panels ----

void TTheProfiMstr_Form::BuildPanels()
{
    for (TProfiNodePanel* panel : FPanels)
        delete panel;
    FPanels.clear();
    FSelected = -1;
    if (FDatabase == nullptr)
        return;
    for (int index = 0; index <= FDatabase->SlaveCount(); ++index) {
        auto* panel = new TProfiNodePanel(*this, FNetwork, index);
        FPanels.push_back(panel);
        if (TProfibusDatabaseEntry* slave = PanelSlave(index))
            panel->SetGSDMissing(slave->GetGSDFile() == nullptr);
        panel->SetCaption(PanelCaption(index, false));
        panel->SetPicture(PanelPicture(index));
        panel->show();
    }
    SizePanels();
    PlacePanels();
}

QString TTheProfiMstr_Form::PanelCaption(int index, bool selected) const
{
    if (TProfibusDatabaseEntry* slave = PanelSlave(index)) {
        const TGSDFile* file = slave->GetGSDFile().get();
        if (file != nullptr)
            return QStringLiteral("(%1) ").arg(slave->NodeAddress()) + file->ModelName;
        return QStringLiteral("(%1)").arg(slave->NodeAddress()) +
               (selected ? QStringLiteral(" GSD File NOT Found!") : QStringLiteral(" GSD Error!"));
    }
    return QStringLiteral("(%1) ").arg(FDatabase->GetMasterByte(ProfibusMaster::FDLAdd)) +
           FConfig->GetGatewayTypeName();
}

void TTheProfiMstr_Form::SizePanels()
{
    int width = ScalePixels(78);
    for (int index = 0; index < PanelCount(); ++index)
        for (const bool selected : {false, true})
            width = std::max(width, Panel(index)->WidthFor(PanelCaption(index, selected)));
    FPanelWidth = width;
    for (TProfiNodePanel* panel : FPanels)
        panel->SetPanelWidth(width);
}

QPixmap TTheProfiMstr_Form::PanelPicture(int index) const
{
    QStringList candidates;
    if (index == 0) {
        candidates << ProgramPicture(QStringLiteral("GwMaster.bmp"));
    } else {
        const TProfibusDatabaseEntry* slave = PanelSlave(index);
        const TGSDFile* file = slave != nullptr ? slave->GetGSDFile().get() : nullptr;
        if (file != nullptr && !file->BitmapDevice.isEmpty())
            candidates << GSDBitmapFile(QFileInfo(file->GetPath()).absolutePath(), file->BitmapDevice);
        candidates << ProgramPicture(QStringLiteral("ProfNode.bmp"));
    }
    for (const QString& path : candidates) {
        QPixmap picture;
        if (!path.isEmpty() && picture.load(path))
            return picture;
    }
    return FallbackPicture(index == 0);
}

void TTheProfiMstr_Form::PlacePanels()
{
    for (TProfiNodePanel* panel : FPanels)
        panel->move(panel->IsMaster() ? MasterPanelPosition(0)
                                      : SlavePanelPosition(panel->Index() - 1, 0, FPanelWidth));
    const int right = FPanels.empty() ? 0 : FPanels.back()->geometry().right();
    FNetwork->setMinimumWidth(right + ScalePixels(20));
    FNetwork->update();
}

void TTheProfiMstr_Form::PaintBus(QPainter& painter)
{
    if (FPanels.empty())
        return;
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine));
    const QRect master = FPanels.front()->geometry();
    const int y = master.center().y();
    const int start = master.right() + 2;
    int end = start + 25;
    for (std::size_t i = 1; i < FPanels.size(); ++i)
        end = std::max(end, FPanels[i]->geometry().right() + 2);
    painter.drawLine(start, y, end, y);
    for (std::size_t i = 1; i < FPanels.size(); ++i) {
        const QRect panel = FPanels[i]->geometry();
        painter.drawLine(panel.center().x(), y, panel.center().x(), panel.top() - 2);
    }
}

bool TTheProfiMstr_Form::IsOnBus(const QPoint& position) const
{
    if (FPanels.empty())
        return false;
    const QRect master = FPanels.front()->geometry();
    const int y = master.center().y();
    int end = master.right() + 2 + 25;
    if (FPanels.size() > 1) {
        end = master.right() + 2;
        for (std::size_t i = 1; i < FPanels.size(); ++i)
            end = std::max(end, FPanels[i]->geometry().right() + 2);
        end += 7;
    }
    return position.x() >= master.right() - 3 && position.x() <= end && std::abs(position.y() - y) <= 5;
}

void TTheProfiMstr_Form::RefreshCaption(int index)
{
    TProfiNodePanel* panel = Panel(index);
    if (panel == nullptr)
        return;
    const QString caption = PanelCaption(index, true);
    panel->SetCaption(caption);
    FDescription->setText((panel->IsMaster() ? QStringLiteral("Master ") : QStringLiteral("Slave ")) + caption);
}

void TTheProfiMstr_Form::SelectPanel(int index)
{
    // A station row may have shown another panel selected.
    for (TProfiNodePanel* panel : FPanels)
        panel->ShowSelected(false);
    FSelected = Panel(index) != nullptr ? index : -1;
    if (FSelected < 0)
        return;
    Panel(index)->ShowSelected(true);
    RefreshCaption(index);
    ShowStationList();
}

void TTheProfiMstr_Form::ShowStationList()
{
    if (FDatabase == nullptr)
        return;
    const QScopedValueRollback filling(FFillingStations, true);
    if (FSelected == 0) {
        // The current row stays the station whose panel is shown selected
        // (else the row it was): a list without one would take its first
        // row as current when it gets the focus back, and that row's
        // station as the one shown selected.
        int row = FStations->CurrentRow();
        for (TProfiNodePanel* panel : FPanels)
            if (panel->IsShownSelected())
                row = panel->IsMaster() ? FDatabase->GetMasterByte(ProfibusMaster::FDLAdd)
                                        : PanelSlave(panel->Index())->NodeAddress();
        FDatabase->Slaves().ShowAll();
        FStations->SetCurrentRow(row);
    } else if (TProfibusDatabaseEntry* slave = PanelSlave(FSelected); slave != nullptr && slave->GetGSDFile()) {
        slave->ShowInListView(*FStations);
    } else {
        FStations->Clear();
    }
}

void TTheProfiMstr_Form::OpenPanel(int index)
{
    TProfiNodePanel* panel = Panel(index);
    if (panel == nullptr)
        return;
    if (TProfibusDatabaseEntry* slave = PanelSlave(index)) {
        if (!slave->GetGSDFile()) {
            MessageDlg(QStringLiteral("Tarvix was unable to find the GSD File for Slave Address: ") +
                           QString::number(slave->NodeAddress()) + QStringLiteral(".\n\r") +
                           QStringLiteral("The unknown GSD Ident Number is ") + QStringLiteral("0x") +
                           QStringLiteral("%1").arg(slave->IdentNumber(), 4, 16, QLatin1Char('0')).toUpper() +
                           QStringLiteral(".\n\r") +
                           QStringLiteral("The corresponding GSD file MUST be installed before any configuration "
                                          "changes are made."),
                       TMsgDlgType::mtWarning, mbOK);
        } else {
            ModuleProperties().ShowForSlave(*slave);
        }
    } else {
        MasterProperties().ShowFor(*FConfig);
    }
    if (EndAfterWriteFailure())
        return;
    RefreshCaption(index);
    // A station's address may have changed, the master's as well as a
    // slave's: the station list shows the addresses as they are now.
    if (FSelected == 0)
        ShowStationList();
}

void TTheProfiMstr_Form::DeleteSelectedSlave()
{
    if (FSelected < 1 || PanelSlave(FSelected) == nullptr)
        return;
    QString failure;
    if (MessageDlg(QStringLiteral("Delete the selected Profibus Slave?"), TMsgDlgType::mtConfirmation, mbYesNo) ==
        mrYes) {
        try {
            FDatabase->DeleteSlave(FSelected - 1);
        } catch (const Exception& e) {
            // The slave went; the bus parameters stay as they were.
            failure = e.Message();
        }
    }
    BuildPanels();
    SelectPanel(0);
    if (!EndAfterWriteFailure() && !failure.isEmpty())
        ShowError(failure);
}

int TTheProfiMstr_Form::NewSlavePanel(int slaveIndex)
{
    BuildPanels();
    return slaveIndex + 1;
}

void TTheProfiMstr_Form::PanelMenu(int index, const QPoint& globalPosition)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Properties"), this, [this, index] { OpenPanel(index); });
    menu.addAction(QStringLiteral("Delete"), this, [this] { DeleteSelectedSlave(); });
    menu.addAction(QStringLiteral("Goto GSD"), this, [this] { GotoGSD(); });
    menu.exec(globalPosition);
}

// ---- Catalogue ----

const TGSDFile* TTheProfiMstr_Form::NodeFile(const QTreeWidgetItem* item)
{
    return item != nullptr && item->data(0, KindRole).toInt() == FileNode
               ? reinterpret_cast<const TGSDFile*>(item->data(0, PointerRole).value<quintptr>())
               : nullptr;
}

const TGSDModule* TTheProfiMstr_Form::NodeModule(const QTreeWidgetItem* item)
{
    return item != nullptr && item->data(0, KindRole).toInt() == ModuleNode
               ? reinterpret_cast<const TGSDModule*>(item->data(0, PointerRole).value<quintptr>())
               : nullptr;
}

void TTheProfiMstr_Form::BuildCatalogue()
{
    FCatalogue->clear();
    auto* root = new QTreeWidgetItem(FCatalogue, {QStringLiteral("Profibus DP")});
    root->setData(0, KindRole, RootNode);
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
    const TGSDLibrary& library = TheGSDLibrary();
    for (int n = 0; n < library.Count(); ++n) {
        const TGSDFile& file = *library.Files(n);
        const int family = CatalogueFamily(file);
        QTreeWidgetItem* familyNode = nullptr;
        int insertAt = root->childCount();
        for (int i = 0; i < root->childCount(); ++i) {
            const int other = root->child(i)->data(0, FamilyRole).toInt();
            if (other == family) {
                familyNode = root->child(i);
                break;
            }
            if (other > family) {
                insertAt = i;
                break;
            }
        }
        if (familyNode == nullptr) {
            familyNode = new QTreeWidgetItem({SlaveFamilyNames().value(family)});
            familyNode->setData(0, KindRole, FamilyNode);
            familyNode->setData(0, FamilyRole, family);
            familyNode->setFlags(familyNode->flags() & ~Qt::ItemIsDragEnabled);
            root->insertChild(insertAt, familyNode);
        }
        auto* fileNode = new QTreeWidgetItem(familyNode, {file.ModelName});
        fileNode->setData(0, KindRole, FileNode);
        fileNode->setData(0, PointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(&file)));
        if (!file.ModularStation)
            continue;
        for (const auto& module : file.Modules) {
            auto* moduleNode = new QTreeWidgetItem(fileNode, {module->Name});
            moduleNode->setData(0, KindRole, ModuleNode);
            moduleNode->setData(0, PointerRole, QVariant::fromValue(reinterpret_cast<quintptr>(module.get())));
        }
    }
    root->setExpanded(true);
}

QTreeWidgetItem* TTheProfiMstr_Form::FindFileNode(const TGSDFile* file) const
{
    for (QTreeWidgetItemIterator it(FCatalogue); *it != nullptr; ++it)
        if (NodeFile(*it) == file && file != nullptr)
            return *it;
    return nullptr;
}

void TTheProfiMstr_Form::GotoGSD()
{
    TProfibusDatabaseEntry* slave = PanelSlave(FSelected);
    if (FSelected == 0) {
        const TProfibusRowData data = FStations->RowData(FStations->CurrentRow());
        if (auto* const* entry = std::get_if<TProfibusDatabaseEntry*>(&data))
            slave = *entry;
    }
    if (slave == nullptr)
        return;
    if (QTreeWidgetItem* node = FindFileNode(slave->GetGSDFile().get())) {
        FCatalogue->setFocus();
        FCatalogue->setCurrentItem(node);
        node->setExpanded(true);
    }
}

void TTheProfiMstr_Form::CatalogueMenu(const QPoint& position)
{
    QTreeWidgetItem* item = FCatalogue->itemAt(position);
    const std::shared_ptr<const TGSDFile> file = LibraryFile(NodeFile(item));
    QMenu menu(this);
    if (file) {
        menu.addAction(QStringLiteral("Add to Network"), this, [this, file] { AddToNetwork(file); });
        menu.addAction(QStringLiteral("View GSD File"), this, [this, file] { ViewGSDFile(*file); });
    }
    menu.addAction(QStringLiteral("Install GSD File"), this, [this] { InstallGSDFileCommand(); });
    if (file)
        menu.addAction(QStringLiteral("Uninstall GSD File"), this, [this, file] { UninstallGSDFile(file); });
    menu.exec(FCatalogue->viewport()->mapToGlobal(position));
}

// ---- Station list ----

void TTheProfiMstr_Form::ClickStationRow(int row)
{
    if (FSelected != 0)
        return;
    const TProfibusRowData data = FStations->RowData(row);
    int panel = -1;
    if (std::holds_alternative<TProfibusDatabase*>(data))
        panel = 0;
    else if (auto* const* slave = std::get_if<TProfibusDatabaseEntry*>(&data))
        for (int n = 0; n < FDatabase->SlaveCount(); ++n)
            if (FDatabase->GetSlave(n) == *slave)
                panel = n + 1;
    // The station's panel alone is shown selected (none for an empty row);
    // the list stays the master's, and so does the popup menu.
    for (TProfiNodePanel* shown : FPanels)
        shown->ShowSelected(shown->Index() == panel);
}

void TTheProfiMstr_Form::DoubleClickStationRow(int row)
{
    const TProfibusRowData data = FStations->RowData(row);
    if (auto* const* module = std::get_if<TModule*>(&data)) {
        const int result = ModuleProperties().ShowForModule(**module);
        if (!EndAfterWriteFailure() && result == QDialog::Accepted)
            SelectPanel(FSelected);
        return;
    }
    if (auto* const* slave = std::get_if<TProfibusDatabaseEntry*>(&data)) {
        for (int n = 0; n < FDatabase->SlaveCount(); ++n)
            if (FDatabase->GetSlave(n) == *slave)
                OpenPanel(n + 1);
        return;
    }
    if (std::holds_alternative<TProfibusDatabase*>(data))
        OpenPanel(0);
}

void TTheProfiMstr_Form::DeleteStationRow(int row)
{
    const TProfibusRowData data = FStations->RowData(row);
    if (std::holds_alternative<TModule*>(data)) {
        // A refusal: the module went; the bus parameters stay as they were.
        if (TProfibusDatabaseEntry* slave = PanelSlave(FSelected))
            RunChange([&] { slave->DeleteModuleAt(*FStations, row); });
        return;
    }
    if (auto* const* slave = std::get_if<TProfibusDatabaseEntry*>(&data)) {
        for (int n = 0; n < FDatabase->SlaveCount(); ++n)
            if (FDatabase->GetSlave(n) == *slave)
                FSelected = n + 1;
        DeleteSelectedSlave();
    }
}

void TTheProfiMstr_Form::StationMenu(const QPoint& position)
{
    const int row = StationRowAt(position);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Delete"), this, [this, row] { DeleteStationRow(row); });
    menu.addAction(QStringLiteral("Goto GSD"), this, [this] { GotoGSD(); });
    menu.exec(FStations->viewport()->mapToGlobal(position));
}

int TTheProfiMstr_Form::StationRowAt(const QPoint& viewportPosition) const
{
    QTreeWidgetItem* item = FStations->itemAt(viewportPosition);
    return item != nullptr ? FStations->indexOfTopLevelItem(item) : -1;
}

// ---- Drops ----

bool TTheProfiMstr_Form::AcceptsNetworkDrag(const QObject* source) const
{
    return FDatabase != nullptr && source == FCatalogue && NodeFile(FCatalogue->currentItem()) != nullptr;
}

bool TTheProfiMstr_Form::DropOnNetwork(const QObject* source, const QPoint& position)
{
    if (!AcceptsNetworkDrag(source) || !IsOnBus(position))
        return false;
    const auto file = LibraryFile(NodeFile(FCatalogue->currentItem()));
    if (!file)
        return false;
    DropFileOnBus(file);
    return true;
}

void TTheProfiMstr_Form::AddToNetwork(const std::shared_ptr<const TGSDFile>& file)
{
    int index = -1;
    if (!RunChange([&] { index = FDatabase->AddSlave(-1, file); }))
        return;
    NewSlavePanel(index);
    if (FSelected < 0)
        SelectPanel(0);
    FDatabase->Slaves().ShowSlaveRow(*FDatabase->GetSlave(index));
}

void TTheProfiMstr_Form::DropFileOnBus(const std::shared_ptr<const TGSDFile>& file)
{
    int index = -1;
    if (RunChange([&] { index = FDatabase->AddSlave(-1, file); }))
        SelectPanel(NewSlavePanel(index));
}

bool TTheProfiMstr_Form::RunChange(const std::function<void()>& change)
{
    QString refusal;
    try {
        change();
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    if (EndAfterWriteFailure())
        return false;
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return false;
    }
    return true;
}

bool TTheProfiMstr_Form::EndAfterWriteFailure()
{
    if (!TProjectChangeScope::FailureNoted())
        return false;
    FSaveOnClose = false;
    if (isVisible())
        reject();
    return true;
}

bool TTheProfiMstr_Form::IsFreeStationRow(int row) const
{
    // A slave's address is 1..125: row 0 takes none, even when the master
    // has moved off it.
    return FDatabase != nullptr && FSelected == 0 && row > 0 && row < FStations->RowCount() &&
           std::holds_alternative<std::monostate>(FStations->RowData(row)) && !FDatabase->StationAddressTaken(row);
}

void TTheProfiMstr_Form::DropFileOnRow(const std::shared_ptr<const TGSDFile>& file, int row)
{
    // Only an empty row takes a slave; the row shows the stations as they
    // are, and the database has the last word.
    if (!IsFreeStationRow(row))
        return;
    int index = -1;
    if (!RunChange([&] { index = FDatabase->AddSlave(row, file); }))
        return;
    NewSlavePanel(index);
    SelectPanel(0);
}

void TTheProfiMstr_Form::DropModuleOnRow(const TGSDModule& module, int row)
{
    TProfibusDatabaseEntry* slave = PanelSlave(FSelected);
    if (slave == nullptr || !slave->GetGSDFile() || !slave->GetGSDFile()->ModularStation ||
        module.File != slave->GetGSDFile().get())
        return;
    RunChange([&] { slave->AddModuleAt(*FStations, row, module); });
}

void TTheProfiMstr_Form::DropRowOnRow(int source, int target)
{
    if (FDatabase == nullptr || source < 0 || target < 0 || source == target)
        return;
    const TProfibusRowData from = FStations->RowData(source);
    const TProfibusRowData to = FStations->RowData(target);
    if (std::holds_alternative<TProfibusDatabaseEntry*>(from)) {
        // Station addresses stay unique: only an empty row takes a slave.
        if (!IsFreeStationRow(target))
            return;
        // The captions show the addresses the database holds, refused or not.
        RunChange([&] { FDatabase->Slaves().MoveSlaveRow(source, target); });
        for (int n = 0; n < PanelCount(); ++n)
            RefreshCaption(n);
        RefreshCaption(FSelected);
        return;
    }
    const auto* const* module = std::get_if<TModule*>(&from);
    TProfibusDatabaseEntry* slave = PanelSlave(FSelected);
    if (module == nullptr || slave == nullptr || !slave->GetGSDFile() || !slave->GetGSDFile()->ModularStation)
        return;
    const auto* const* targetModule = std::get_if<TModule*>(&to);
    if ((*module)->IsContinuation() || (targetModule != nullptr && (*targetModule)->IsContinuation()))
        return;
    RunChange([&] {
        slave->Slots().MoveModule((*module)->SlotIndex(), target);
        slave->Slots().Rebuild();
    });
    slave->ShowInListView(*FStations);
}

bool TTheProfiMstr_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FStations->viewport())
        return TForm_Base::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return TForm_Base::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const int row = StationRowAt(drop->position().toPoint());
    const QObject* source = OnDragSource(*drop);
    bool accepted = false;
    if (source == FCatalogue) {
        const TGSDFile* file = NodeFile(FCatalogue->currentItem());
        const TGSDModule* module = NodeModule(FCatalogue->currentItem());
        // A device is taken in wherever it enters; it drops only onto a free
        // station's row.
        accepted = (FSelected == 0 && file != nullptr && (type == QEvent::DragEnter || IsFreeStationRow(row))) ||
                   (FSelected > 0 && module != nullptr);
        if (accepted && type == QEvent::Drop) {
            if (file != nullptr) {
                if (auto shared = LibraryFile(file))
                    DropFileOnRow(shared, row);
            } else {
                DropModuleOnRow(*module, row);
            }
        }
    } else if (source == FStations) {
        // Taken in wherever it enters; it drops only onto a row, a slave's
        // only onto a free station's row other than 0.
        const bool slaveRow =
            std::holds_alternative<TProfibusDatabaseEntry*>(FStations->RowData(FStations->CurrentRow()));
        accepted = FSelected >= 0 && (type == QEvent::DragEnter || (row >= 0 && (!slaveRow || IsFreeStationRow(row))));
        if (accepted && type == QEvent::Drop)
            DropRowOnRow(FStations->CurrentRow(), row);
    }
    if (accepted)
        drop->acceptProposedAction();
    else
        drop->ignore();
    // The list never moves its own items: the database does.
    return true;
}

// ---- GSD files ----

bool TTheProfiMstr_Form::InstallGSDFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QString folder = InstallFolder();
    if (!CopyInto(path, folder, LibraryFolders()))
        return false;
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName());
    QString refusal;
    bool shownChanged = false;
    {
        THourglass hourglass;
        std::shared_ptr<const TGSDFile> file;
        try {
            file = std::make_shared<const TGSDFile>(copy);
        } catch (const Exception&) {
            // The reader showed its message; the copy stays in the folder.
            return false;
        }
        TGSDLibrary& library = TheGSDLibrary();
        library.AddFile(file);
        // The slaves that waited for this file, in every master of the
        // project, count in their master's target rotation time from now on.
        // A master whose watchdog cannot take them refuses the file whole:
        // it leaves the library and the folder again, as it does when a
        // master cannot be stored.
        TProfibusGSDChange change(ProjectProfibusDatabases(FDatabase));
        try {
            change.Apply(TProfibusGSDChange::Installed(library));
            const std::vector<TProfibusDatabase*> changed = change.Changed();
            shownChanged = std::find(changed.begin(), changed.end(), FDatabase) != changed.end();
            SaveOtherDatabases(changed);
        } catch (const Exception& e) {
            library.RemoveFile(file.get());
            QFile::remove(copy);
            refusal = e.Message();
        }
    }
    if (!refusal.isEmpty()) {
        // The slaves' slots were made again on the way back.
        RefreshNetwork();
        if (!EndAfterWriteFailure())
            ShowError(refusal);
        return false;
    }
    BuildCatalogue();
    // Slaves that waited for this file show it at once: their panels, the
    // station list and their slots.
    if (shownChanged)
        RefreshNetwork();
    return true;
}

void TTheProfiMstr_Form::RefreshNetwork()
{
    if (FDatabase == nullptr)
        return;
    const int selected = FSelected;
    BuildPanels();
    SelectPanel(selected);
}

void TTheProfiMstr_Form::SaveOtherDatabases(const std::vector<TProfibusDatabase*>& databases)
{
    // This editor's database is saved when it closes; the page of another
    // master loads its database from the project's files again.
    for (TProfibusDatabase* database : databases) {
        if (database == FDatabase)
            continue;
        database->SaveToFile();
    }
}

bool TTheProfiMstr_Form::InstallPictureFile(const QString& path)
{
    if (!QFileInfo(path).isFile() || !CopyInto(path, InstallFolder()))
        return false;
    ShowMessage(QStringLiteral("Graphic file successfully installed."));
    return true;
}

void TTheProfiMstr_Form::InstallGSDFileCommand()
{
    QString path;
    if (!ChooseFile(QStringLiteral("Locate Profibus GSD File..."), GSDFilter, path) || !InstallGSDFile(path))
        return;
    if (MessageDlg(QStringLiteral("GSD file successfully installed. Is there an accompanying .bmp or .dib file?"),
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return;
    QString picture;
    if (ChooseFile(QStringLiteral("Locate Profibus bitmap file..."),
                   QStringLiteral("Graphic Files (*.bmp *.dib *.BMP *.DIB)"), picture))
        InstallPictureFile(picture);
}

void TTheProfiMstr_Form::ViewGSDFileCommand()
{
    QString path;
    if (ChooseFile(QStringLiteral("Locate Profibus GS* File..."), GSDFilter, path))
        ViewFile(path);
}

void TTheProfiMstr_Form::ViewGSDFile(const TGSDFile& file)
{
    ViewFile(file.GetPath());
}

void TTheProfiMstr_Form::ViewFile(const QString& path)
{
    if (OnViewFile && OnViewFile(path))
        return;
    MessageDlg(QStringLiteral("Unable to show the file ") + path + QStringLiteral(".") + CRLF +
                   QStringLiteral("No program on this computer is set up to open it."),
               TMsgDlgType::mtError, mbOK);
}

bool TTheProfiMstr_Form::UninstallGSDFile(const std::shared_ptr<const TGSDFile>& file)
{
    if (!file ||
        MessageDlg(QStringLiteral("Are you sure you want to delete the file ") + file->GetPath() + QStringLiteral("?"),
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
        return false;
    THourglass hourglass;
    // The master database is stored as it stands before the file goes: its
    // slaves of the file stay configured, and the bus timing they count in
    // (the target rotation time, Data_Control_Time, the slaves' watchdog
    // factors) stays as it is. A database that cannot be stored keeps the
    // file installed; the editor's command then ends and puts the project
    // back.
    if (!RunChange([this] { FDatabase->SaveToFile(); }))
        return false;
    if (!QFile::remove(file->GetPath()))
        return false;
    // Stored already: the editor's close does not store it again.
    FSaveOnClose = false;
    TheGSDLibrary().RemoveFile(file.get());
    // No node names the file any more.
    BuildCatalogue();
    // Every unit's mappings are loaded again once the editor has closed: the
    // page that opened it does so after each close. The reload frees this
    // master configuration and its database, so it never runs while the
    // editor, its panels or the caller that opened it still use them.
    reject();
    return true;
}
