// The program in pictures. The `Screenshot.*` suite renders the started main
// window, walks every tree node of each fixture project in display order and
// builds each dialog of a list, and (run by tools/screenshot.sh, which names
// the output folder in TARVIX_SCREENSHOT_DIR) saves them:
//   <dir>/main_window.png, <dir>/main_window_splash.png
//   <dir>/tree/<fixture>/<NN>_<node path>.png
//   <dir>/dialogs/<class>.png
//   <dir>/index.html
// Pictures are checked only for being drawn and fitting 1280 x 800; nobody
// compares pixels. Without TARVIX_SCREENSHOT_DIR they go to a temporary
// folder. tools/screenshot.sh makes them deterministic: Fusion style,
// QT_FONT_DPI=96, one fixed font, the window at 1280 x 800.
//
// A page or dialog is added with one line in TreeFixtures() or Dialogs().
#include "FixtureProjects.h"
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/SplashForm.h"
#include "app/TarvixProgram.h"
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/SpinEditForm.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/mainwindow/ComPortController.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ReportGenerators.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "comms/n8/EthernetConnection.h"
#include "foundation/objects/ObjectBase.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"
#include "legacy/display/LegacyDisplay.h"
#include "n8model/N8ModelServices.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/io/IOList.h"
#include "n8model/io/IOsN8.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitsN8.h"
#include "peers/N8TelnetPeer.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"
#include "views/PumpTableSupport.h"
#include "views/ViewsServices.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"
#include "views/dialogs/FrameViewUnitDestinationList.h"
#include "views/frames/FormBubbleHint.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/NetworkRadioForm.h"
#include "views/n8/ThermocoupleEditForm.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/blocks/UpdateFailureViews.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/RBXDescriptionViews.h"
#include "views/n8/ports/ModbusTCPFrames.h"
#include "views/n8/ports/ModbusTCPMappingForm.h"
#include "views/n8/ports/SerialFrames.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitIODiagnosticsForm.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/n8connect/UnitMonitorCommsForm.h"
#include "views/n8connect/UnitTerminalForm.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"
#include <QPointer>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tarvix::test {
namespace {

const QSize ShotSize(1280, 800);

// ---- The walker's lists ---------------------------------------------------------

// A project of tests/fixtures/projects/ (FixtureProjects.h) opened through
// the window's Open command; its tree is walked.
struct TTreeFixture
{
    QString Name;    // the folder under tree/
    QString Project; // under tests/fixtures/projects/
};

const std::vector<TTreeFixture>& TreeFixtures()
{
    static const std::vector<TTreeFixture> fixtures = {
        {QStringLiteral("legacy"), QStringLiteral("legacy")},
        {QStringLiteral("n8"), QStringLiteral("n8")},
    };
    return fixtures;
}

// What a dialog's picture is made with: the started program.
struct TShotContext
{
    TTarvixProgram& Program;
};

// A dialog's picture: construct, LoadView, show without a modal loop, grab,
// close (GrabForm does the last three).
struct TDialogShot
{
    QString ClassName;
    std::function<QImage(TShotContext&)> Grab;
};

[[maybe_unused]] QImage GrabForm(QWidget& form)
{
    form.show();
    QCoreApplication::processEvents();
    const QImage image = form.grab().toImage();
    form.close();
    return image;
}

// A text field the balloon complains about.
class TShotTank : public TObjectBase
{
public:
    TShotTank()
    {
        Label = NewField<TFieldString>(QStringLiteral("Label"));
        Label->SetCaption(QStringLiteral("Tank label"));
        Label->SetLengthLimits(3, 12);
        Label->SetValue(QStringLiteral("North"));
    }
    TFieldString* Label;
};

// A field frame with a refused value, and the balloon over it: the balloon
// is a window of its own, painted onto the frame's picture where it stands.
QImage GrabBalloonOverFieldFrame(TShotContext&)
{
    TShotTank tank;
    QWidget host;
    host.setObjectName(QStringLiteral("Host"));
    auto* layout = new QVBoxLayout(&host);
    auto* frame = new TFrame_ViewFieldString(&host, tank.Label);
    layout->addWidget(frame);
    layout->addStretch();
    host.resize(420, 220);
    frame->LoadView();
    host.show();
    host.activateWindow();
    frame->Edit_FieldValue->setFocus();
    frame->Edit_FieldValue->setText(QStringLiteral("W"));
    TForm_BubbleHint* balloon = BubbleHint();
    if (!balloon)
        return {};
    balloon->HoldTime = 60000;
    QTest::keyClick(frame->Edit_FieldValue, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (!balloon->isVisible())
        return {};
    QImage picture = host.grab().toImage();
    QPainter painter(&picture);
    painter.drawImage(host.mapFromGlobal(balloon->pos()), balloon->grab().toImage());
    painter.end();
    balloon->hide();
    return picture;
}

// The project location dialog as "&New Project" shows it.
QImage GrabNewProjectForm(TShotContext&)
{
    TNewProject_Form form;
    form.NewProjectMode = true;
    form.InitialLocation = QStringLiteral("/plants");
    form.setWindowTitle(QStringLiteral("Create New Project"));
    QImage image = GrabForm(form);
    return image;
}

// The unit type dialog without a project: an empty type list.
QImage GrabUnitTypeForm(TShotContext&)
{
    TTheUnitType_Form form;
    return GrabForm(form);
}

// The unit details dialog for the output offset of no unit.
QImage GrabUnitDetailsForm(TShotContext&)
{
    QString offset = QStringLiteral("16");
    TTextDetail detail(
        18, QStringLiteral("Output Offset"), QString(), [&offset] { return offset; },
        [&offset](const QString& text) { offset = text; });
    TTheUnitDetails_Form form;
    form.SetDetail(nullptr, &detail);
    form.ShowValuePanel();
    return GrabForm(form);
}

// The password dialog in its verify mode.
QImage GrabPasswordForm(TShotContext&)
{
    TPasswordForm form;
    form.EditMode = false;
    return GrabForm(form);
}

// The two-value dialog as the 720R-MT's post-linearisation editor fills it.
QImage GrabEditValuesForm(TShotContext&)
{
    TForm_EditValues form;
    form.setWindowTitle(QStringLiteral("Post-linearisation"));
    form.Label10->setText(QStringLiteral("Unit"));
    form.Label11->setText(QStringLiteral("Tank Inlet"));
    form.Label_Value1->setText(QStringLiteral("Offset"));
    form.Edit_Value1->setText(QStringLiteral("-100"));
    form.Label_Value1Note->setText(QStringLiteral("(-32767 to 32768)"));
    form.Label_Value2->setText(QStringLiteral("Slope"));
    form.Edit_Value2->setText(QStringLiteral("1.5"));
    form.Label_Value2Note->setText(QStringLiteral("(0 to 15.999755859375)"));
    return GrabForm(form);
}

// The output selection without a unit: the run from 3 lists unknown outputs.
QImage GrabUnitIOMultiSelectForm(TShotContext&)
{
    TForm_UnitIOMultiSelect form;
    form.InitWithoutFirstOutput(nullptr, 2);
    form.Edit_FirstIO->setText(QStringLiteral("3"));
    return GrabForm(form);
}

// The unit list over two entries of an address map row.
QImage GrabUnitsListForm(TShotContext&)
{
    TUnitAddressItemList units;
    for (const auto& [name, address] : {std::pair{"Pump Station", 5}, std::pair{"Reservoir", 9}}) {
        auto item = std::make_unique<TUnitAddressItem>();
        item->Name = QLatin1String(name);
        item->Address = address;
        units.Add(std::move(item));
    }
    TForm_UnitsList form;
    form.ShowUnits(units, QStringLiteral("Unit Details"));
    return GrabForm(form);
}

// The number question of "Change Broadcast Address".
QImage GrabSpinEditForm(TShotContext&)
{
    TForm_SpinEdit form;
    form.setWindowTitle(QStringLiteral("Change Broadcast Address"));
    form.Label_Field->setText(QStringLiteral("Broadcast Address"));
    form.SpinEdit->setRange(0, 95);
    form.SpinEdit->setValue(12);
    return GrabForm(form);
}

// The security code dialog with a code typed twice and shown in hexadecimal.
QImage GrabSecurityCodeForm(TShotContext&)
{
    TForm_ViewVexconProjectKavroSecurityKey form(nullptr, nullptr);
    form.MaskEdit_SecurityCode->setText(QStringLiteral("Kv7#p2Qx"));
    form.MaskEdit_SecurityConfirm->setText(QStringLiteral("Kv7#p2Qx"));
    form.CheckBox_ShowSecurityCodeAsHex->click();
    return GrabForm(form);
}

// The project navigator over a new N8 project of two units, in a window of
// its own, the first unit's Ethernet node selected (its frame comes with
// the N8 pages).
QImage GrabNavigatorOverN8Project(TShotContext&)
{
    // The N8 unit classes and the tree's items, as the program registers them.
    TServiceScope services;
    RegisterN8ModelServices(services);
    RegisterViewClasses(services);
    QTemporaryDir folder;
    TProjectCommandResult created =
        CreateProjectFolder(folder.filePath(QStringLiteral("Project.ini")), QStringLiteral("N8 Project"));
    TUnits* units = created.Project ? TUnits::AsUnits(created.Project->GetUnits()) : nullptr;
    if (!units) {
        ADD_FAILURE() << "no project: " << TestPrompt().Texts().join(QLatin1Char('\n')).toStdString();
        return {};
    }
    for (const QString& name : {QStringLiteral("Pump Station"), QStringLiteral("Reservoir")}) {
        std::unique_ptr<TUnitBase> unit = CreateUnitOfModel(QStringLiteral("N8"), units);
        if (!unit) {
            ADD_FAILURE() << "no N8 unit";
            return {};
        }
        unit->SetUnitName(name);
        units->TUnitsBase::AddUnit(std::move(unit));
    }
    QWidget window;
    window.setObjectName(QStringLiteral("Host"));
    auto* layout = new QHBoxLayout(&window);
    auto* navigator = new TFrame_ViewConfigNavigator(&window);
    auto* pages = new QFrame(&window);
    pages->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(navigator);
    layout->addWidget(pages, 1);
    window.resize(900, 560);
    navigator->Initialise(pages);
    TProjectTreeModel* tree = navigator->Tree();
    TTreeNode* projectNode = tree->AddProjectNode(created.Project.get(), QStringLiteral("N8 Project"));
    TTreeNode* unitsNode = tree->AddChildNode(projectNode);
    tree->SetNodeCaption(unitsNode, QStringLiteral("Units"));
    tree->SetNodeImages(unitsNode, 1, 10);
    tree->SetNodeObject(unitsNode, TTreeNode::TDataKind::UnitList, units);
    for (TUnitBase* unit : units->AllUnitsList())
        unit->InsertTreeNode(navigator, tree, nullptr, unitsNode);
    navigator->TreeView->expandAll();
    if (TTreeNode* first = unitsNode->GetChild(0); first && first->GetCount() > 1)
        navigator->Select(first->GetChild(1));
    return GrabForm(window);
}

// An N8 unit of a new project (system 12, unit 12) and the telnet peer it
// reaches, for the windows that show what the unit sends.
struct TN8ShotUnit
{
    TN8ShotUnit()
    {
        RegisterN8ModelServices(Services);
        RegisterViewClasses(Services);
        TN8Ports ports;
        ports.Telnet = Peer.Port();
        Services.Install(N8PortsSeam(), ports);
        Peer.UpdateScript([](tarvix::peers::TN8PeerScript& script) {
            for (int r = 0; r < 8; ++r) {
                script.Registers[10001 + r] = r % 3 ? "0" : "1";
                script.Registers[1 + r] = r == 2 ? "1" : "0";
            }
            const char* floats[] = {"4.02", "11.87", "~", "19.5"};
            for (int r = 0; r < 4; ++r) {
                script.Registers[38001 + r] = floats[r];
                script.Registers[38017 + r] = "2.5";
                script.Registers[38009 + r] = "12.3";
                script.Registers[46001 + r] = "1024";
                script.Registers[36001 + r] = "57";
            }
            script.Registers[48001] = "7.25";
        });
        Created = CreateProjectFolder(Folder.filePath(QStringLiteral("Project.ini")), QStringLiteral("N8 Project"));
        TUnits* units = Created.Project ? TUnits::AsUnits(Created.Project->GetUnits()) : nullptr;
        if (!units)
            return;
        Created.Project->SetSystemAddress(12);
        std::unique_ptr<TUnitBase> unit = CreateUnitOfModel(QStringLiteral("N8"), units);
        if (!unit)
            return;
        unit->SetUnitName(QStringLiteral("Pump Station"));
        unit->SetAddress(12, false);
        Unit = unit.get();
        units->TUnitsBase::AddUnit(std::move(unit));
    }
    // The connect dialog's step: Ethernet to the peer.
    static void Connect(TForm_ViewUnitConnect& form)
    {
        form.FrameConnection->rbEthernet->click();
        form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        form.BitBtn_OK->click();
    }
    bool Saw(const std::string& command) const
    {
        return WaitUntil([&] { return Peer.CountOf(command) > 0; });
    }

    TServiceScope Services;
    tarvix::peers::TN8TelnetPeer Peer;
    QTemporaryDir Folder;
    TProjectCommandResult Created;
    TUnitBase* Unit = nullptr;
};

// The terminal after "ls" went to the unit.
QImage GrabTerminalOverPeer(TShotContext&)
{
    TN8ShotUnit shot;
    if (!shot.Unit)
        return {};
    TForm_ViewUnitTerminal form(nullptr, shot.Unit);
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitConnect>(&TN8ShotUnit::Connect);
        form.LoadView();
    }
    form.show();
    form.Edit_TermCommandLine->setText(QStringLiteral("ls"));
    QTest::keyClick(form.Edit_TermCommandLine, Qt::Key_Return);
    if (!WaitUntil([&] { return form.Lines().join(u'|').contains(QStringLiteral("not found")); }))
        ADD_FAILURE() << "no answer from the peer";
    form.Edit_TermCommandLine->setText(QStringLiteral("reg-read 10001 8"));
    QTest::keyClick(form.Edit_TermCommandLine, Qt::Key_Return);
    WaitUntil([&] { return form.Lines().join(u'|').contains(QStringLiteral("10001:")); });
    return GrabForm(form);
}

// The monitor with a request, its acknowledgement and other traffic, the
// last packet's details shown.
QImage GrabMonitorOverPeer(TShotContext&)
{
    TN8ShotUnit shot;
    if (!shot.Unit)
        return {};
    TForm_ViewUnitMonitorComms form(nullptr, shot.Unit);
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitConnect>(&TN8ShotUnit::Connect);
        form.LoadView();
    }
    form.StartInterval = 10;
    form.show();
    if (!shot.Saw("rx monitor detail") || !WaitUntil([&] { return form.Lines().Count() >= 2 && !form.Busy; }))
        ADD_FAILURE() << "the monitor did not start";
    shot.Peer.SendMonitorOutput("12:00:02.125 Rx :B1 ch7 (9)\r\ndata (9) 00 0C 03 0C 00 80 02 00 07\r\n"
                                "12:00:02.250 Tx :A1 [5] (5)\r\ndata (5) 00 0C 03 0C 00\r\n"
                                "12:00:02.500 Rx :B1 ch7 (9)\r\ndata (9) 00 0C 05 09 00 80 02 00 07\r\n"
                                "12:00:03.000 Tx :A1 [6] (8)\r\ndata (8) 00 0C 0C 04 00 86 01 00\r\n"
                                "12:00:03.125 Rx :B1 ch7 (5)\r\ndata (5) 00 0C 04 0C 00\r\n"
                                "12:00:04.000 Rx :B1 ch7 (9)\r\ndata (9) 00 0C 07 0C 00 80 02 00 07\r\n");
    WaitUntil([&] { return form.Lines().Count() >= 8; });
    QCoreApplication::processEvents();
    const QImage image = form.grab().toImage();
    form.done(mrOk);
    return image;
}

// The diagnostics grid after the first read of every block.
QImage GrabIODiagnosticsOverPeer(TShotContext&)
{
    TN8ShotUnit shot;
    auto* n8 = TUnitN8Base::AsUnitN8Base(shot.Unit);
    if (!n8)
        return {};
    Tn8TelnetConnection connection(n8->GetTransferUnit());
    connection.Host = QStringLiteral("127.0.0.1");
    connection.Port = shot.Peer.Port();
    if (connection.Open(true) != orConnectionOK) {
        ADD_FAILURE() << "no connection to the peer";
        return {};
    }
    TForm_ViewUnitN8IODiagnostics form(nullptr, shot.Unit);
    form.SetConnection(&connection);
    form.LoadAndConnect();
    form.show();
    if (!shot.Saw("reg-read 1 0") || !WaitUntil([&] { return !form.Busy; }))
        ADD_FAILURE() << "no first read";
    QCoreApplication::processEvents();
    const QImage image = GrabForm(form);
    connection.Close();
    return image;
}

// The status bar's COM port pop-up over three serial ports.
QImage GrabComPortPopup(TShotContext&)
{
    TTheMainForm* window = TheMainForm();
    if (!window || !window->ComPorts) {
        ADD_FAILURE() << "no main window";
        return {};
    }
    TScopedInstall devices(ComPortQuerySeam(), TComPortDeviceQuery([] {
                               return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1"),
                                                  QStringLiteral("/dev/ttyUSB0")};
                           }));
    window->ComPorts->Main_StatusBarMouseDown(QPoint(5, 5));
    QMenu* popup = window->ComPorts->PopupMenu_ComPort;
    QCoreApplication::processEvents();
    const QImage image = popup->grab().toImage();
    popup->hide();
    return image;
}

// A table page over four pumps, the name of the second in its cell editor.
QImage GrabTableWithCellEditor(TShotContext&)
{
    TPumpList pumps;
    pumps.Append(5, QStringLiteral("North"));
    pumps.Append(12, QStringLiteral("South"));
    pumps.Append(150, QStringLiteral("East")); // out of range: in red
    pumps.Append(3, QStringLiteral("West"));
    pumps.Pump(1)->Stage = 2;
    QWidget host;
    host.setObjectName(QStringLiteral("Host"));
    host.resize(520, 300);
    auto* frame = new TFrame_ViewTableManager(&host, &pumps);
    frame->PrepareShow();
    frame->BuildTableFromList();
    frame->AttachToModel();
    host.show();
    QCoreApplication::processEvents();
    QTableView& grid = *frame->Frame_Table->DrawGrid;
    const QModelIndex cell = grid.model()->index(1, 1);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    QCoreApplication::processEvents();
    if (!grid.findChild<TEditTemp*>())
        return {};
    const QImage picture = host.grab().toImage();
    host.close();
    return picture;
}

// The N8 fixture project opened without the window (a copy), with the
// program's unit classes and views; its units by name.
class TShotN8Project
{
public:
    TShotN8Project()
    {
        RegisterProgramServices(FServices);
        FServices.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
        const QString folder = FCopy.filePath(QStringLiteral("n8"));
        if (!CopyFixtureProject(QStringLiteral("n8"), folder))
            return;
        FProject = OpenProjectFolder(QDir(folder).filePath(QStringLiteral("Project.ini")), {}).Project;
    }
    TUnit* Unit(const QString& name) const
    {
        TUnits* units = FProject ? TUnits::AsUnits(FProject->GetUnits()) : nullptr;
        auto* unit = units ? dynamic_cast<TUnit*>(units->FindByName(name)) : nullptr;
        if (!unit)
            ADD_FAILURE() << "no unit " << name.toStdString() << " in the N8 fixture";
        return unit;
    }

private:
    TServiceScope FServices;
    QTemporaryDir FCopy;
    std::unique_ptr<TProject> FProject;
};

// "Connect to Unit" for the N8 fixture's N8 unit.
QImage GrabUnitConnectForm(TShotContext&)
{
    TShotN8Project project;
    TUnit* unit = project.Unit(QStringLiteral("North Field"));
    if (!unit)
        return {};
    TForm_ViewUnitConnect form(nullptr, unit);
    form.LoadView();
    return GrabForm(form);
}

// The load or program window of the N8 fixture's N8 unit on one connection
// kind (the hidden ones too); USB finds no adapter.
template <class TForm> QImage GrabUnitLoadForm(int kind)
{
    TShotN8Project project;
    TUnit* unit = project.Unit(QStringLiteral("North Field"));
    if (!unit)
        return {};
    TForm form(nullptr, unit);
    form.FrameConnection->USBSetup.SysfsRoot = FixturePath(QStringLiteral("sysfs/none"));
    form.LoadView();
    form.FrameConnection->SelectKindByName(ConnectionKindName(kind));
    if (kind == ckFile)
        form.FrameConnection->edEthernetFileName->setText(QStringLiteral("/plants/irrigation/north-field.xml"));
    return GrabForm(form);
}

// "Radio IP Configuration" of the N8 fixture's mesh unit.
QImage GrabNetworkUnitRadioForm(TShotContext&)
{
    TShotN8Project project;
    auto* mesh = TUnitN8Base::AsUnitN8Base(project.Unit(QStringLiteral("Mesh Relay")));
    TNetwork* radio = mesh ? mesh->GetRadioNetwork() : nullptr;
    if (!radio)
        return {};
    TForm_ViewNetworkUnitRadio form(nullptr, radio);
    return GrabForm(form);
}

// "Thermocouple Properties" of the N8 fixture's N8 unit.
QImage GrabThermocoupleEditForm(TShotContext&)
{
    TShotN8Project project;
    TUnit* unit = project.Unit(QStringLiteral("North Field"));
    if (!unit)
        return {};
    TForm_ViewUnitThermocoupleEdit form(nullptr, unit);
    return GrabForm(form);
}

// The broadcast selector of the N8 fixture's N8 unit, on its group.
QImage GrabBroadcastUnitSelector(TShotContext&)
{
    TShotN8Project project;
    TUnit* unit = project.Unit(QStringLiteral("North Field"));
    TUnit* group = project.Unit(QStringLiteral("All Valves"));
    if (!unit || !group)
        return {};
    unit->SetBroadcastAddressRef(group->GetUnitID());
    TForm_ViewUnitBroadcastUnitSelector form(nullptr, unit);
    return GrabForm(form);
}

// The I/O edit dialog of the point at the address of an N8's fixed I/O,
// its scaling shown as Zero and Span when asked.
QImage GrabIOEdit(qint32 address, bool zeroAndSpan)
{
    TServiceScope services;
    RegisterN8ModelServices(services);
    RegisterViewClasses(services);
    TIOsN8 ios(nullptr);
    TForm_ViewIOEdit form(nullptr, nullptr, ios.FindByAddress(address));
    if (zeroAndSpan && form.ScalingFrame())
        form.ScalingFrame()->ComboBox_Scaling->setCurrentIndex(1);
    return GrabForm(form);
}

// Three expansion modules, one at a device id out of range (in red), and
// the page that lists them.
QImage GrabRBXDescriptionPage(TShotContext&)
{
    TServiceScope services;
    RegisterN8ModelServices(services);
    RegisterViewClasses(services);
    TRBXDeviceDescriptionList list(nullptr);
    list.AddDevice(QStringLiteral("Pump Inputs"), 1, nullptr, 1);
    list.AddDevice(QStringLiteral("Valve Outputs"), 2, nullptr, 2);
    list.AddDevice(QStringLiteral("Stray Module"), 30, nullptr, 3);
    QWidget host;
    host.setObjectName(QStringLiteral("Host"));
    host.resize(520, 300);
    auto* page = dynamic_cast<TFrame_ViewRBXDescriptionManager*>(list.CreateListView(&host));
    if (!page)
        return {};
    page->PrepareShow();
    page->AttachToModel();
    return GrabForm(host);
}

// A new module's dialog with a name already in use.
QImage GrabRBXDescriptionEdit(TShotContext&)
{
    TServiceScope services;
    RegisterN8ModelServices(services);
    RegisterViewClasses(services);
    TRBXDeviceDescriptionList list(nullptr);
    for (int id : {1, 2, 4})
        list.AddDevice(QStringLiteral("EXP_IO_%1").arg(id), id, nullptr, 1);
    TForm_ViewRBXDecriptionEdit form(nullptr, &list, nullptr);
    // Showing loads the proposal; the name is typed over it.
    form.show();
    QCoreApplication::processEvents();
    form.Edit_Name->setText(QStringLiteral("EXP_IO_1"));
    const QImage image = form.grab().toImage();
    form.close();
    return image;
}

// A picture of a dialog over an N8 unit of a new project.
QImage GrabOverN8Unit(const std::function<QImage(TUnitN8Base&)>& grab)
{
    TServiceScope services;
    RegisterN8ModelServices(services);
    RegisterViewClasses(services);
    QTemporaryDir folder;
    TProjectCommandResult created =
        CreateProjectFolder(folder.filePath(QStringLiteral("Project.ini")), QStringLiteral("N8 Project"));
    TUnits* units = created.Project ? TUnits::AsUnits(created.Project->GetUnits()) : nullptr;
    std::unique_ptr<TUnitBase> made = units ? CreateUnitOfModel(QStringLiteral("N8"), units) : nullptr;
    auto* unit = TUnitN8Base::AsUnitN8Base(made.get());
    if (!unit) {
        ADD_FAILURE() << "no N8 unit";
        return {};
    }
    unit->SetUnitName(QStringLiteral("North Field"));
    units->TUnitsBase::AddUnit(std::move(made));
    return grab(*unit);
}

// Two pages; the selected block holds a register a mapping writes (red).
QImage GrabIOSelectorForm(TShotContext&)
{
    return GrabOverN8Unit([](TUnitN8Base& unit) {
        if (auto* ios = dynamic_cast<TIOs*>(unit.GetN8IORegisters()))
            ios->MarkRegistersUsedAs(40003, 1);
        TForm_ViewUnitIOSelector form(nullptr, &unit);
        form.SetAllowUsedRegisters(true);
        TIOAddressRestrictionRangeArray ranges;
        unit.GetSensitivityBlockRestrictions()(ranges);
        TIOAddressRestrictionRangeArray words;
        for (const TIOAddressRestrictionRange& range : ranges)
            if (range.DataType == ioDataWord)
                words.append(range);
        form.AddPagesForRanges(words);
        form.SetCurrentAddress(-1);
        form.SelectAddressAndCount(40002, 3);
        return GrabForm(form);
    });
}

QImage GrabSensitivityBlockForm(TShotContext&)
{
    return GrabOverN8Unit([](TUnitN8Base& unit) {
        TSensitivityBlocks* blocks = unit.GetSensitivityBlocks();
        blocks->EnsureDefaultBlocks();
        TForm_ViewSensitivityBlock form(nullptr, blocks->Block(1));
        return GrabForm(form);
    });
}

// The fail-safe dialog over a word block and over a bit block.
QImage GrabUpdateFailureForm(bool bit)
{
    return GrabOverN8Unit([bit](TUnitN8Base& unit) {
        TUpdateFailure* block = bit ? unit.GetUpdateFailures()->AddFailure(nullptr, 1, 8, 30, 1, 0, false, true)
                                    : unit.GetUpdateFailures()->AddFailure(nullptr, 40001, 4, 600, 0, 12.5, true, true);
        TForm_ViewUpdateFailure form(nullptr, block);
        return GrabForm(form);
    });
}

// An N8 unit of a new project, with the program's N8 classes and views.
QImage GrabWithN8Unit(const std::function<QImage(TUnitN8&)>& grab)
{
    TServiceScope services;
    RegisterN8ModelServices(services);
    RegisterViewClasses(services);
    QTemporaryDir folder;
    TProjectCommandResult created =
        CreateProjectFolder(folder.filePath(QStringLiteral("Project.ini")), QStringLiteral("N8 Project"));
    TUnits* units = created.Project ? TUnits::AsUnits(created.Project->GetUnits()) : nullptr;
    std::unique_ptr<TUnitBase> made = units ? CreateUnitOfModel(QStringLiteral("N8"), units) : nullptr;
    auto* unit = dynamic_cast<TUnitN8*>(made.get());
    if (!unit) {
        ADD_FAILURE() << "no N8 unit";
        return {};
    }
    unit->SetUnitName(QStringLiteral("Pump Station"));
    units->TUnitsBase::AddUnit(std::move(made));
    return grab(*unit);
}

// The mapping dialog over a mapping to a network server, or new for the
// RS-485 gateway.
QImage GrabModbusMappingForm(bool serial)
{
    return GrabWithN8Unit([serial](TUnitN8& unit) {
        TModbusTCPMappings* mappings = unit.GetModbusTCP()->GetMappings();
        TModbusTCPMapping* mapping =
            serial ? nullptr : mappings->AddMapping(nullptr, 1, 0, 1000, 502, 0x0A000005, 3, 40010, 4, true, 4);
        TForm_ViewModbusTCPMapping form(nullptr, mappings, mapping);
        form.LoadView();
        if (serial)
            form.PresetLocalPort(LoopbackAddress, RS485GatewayPort);
        form.UpdateRegisterTypeControls();
        return GrabForm(form);
    });
}

// The Modbus TCP page with client and server on and a mapping of each kind.
QImage GrabModbusTCPPage()
{
    return GrabWithN8Unit([](TUnitN8& unit) {
        TModbusTCP* modbus = unit.GetModbusTCP();
        modbus->SetClientEnabled(true);
        modbus->SetServerEnabled(true);
        TModbusTCPMappings* mappings = modbus->GetMappings();
        mappings->AddMapping(nullptr, 1, 0, 1000, 502, 0x0A000005, 3, 40010, 4, true, 4);
        mappings->AddMapping(nullptr, 1, 0, 1000, 503, LoopbackAddress, 2, 40001, 4, false, 2);
        mappings->AddMapping(nullptr, 1, 0, 250, 504, LoopbackAddress, 1, 1, 0, true, 8);
        QWidget host;
        host.setObjectName(QStringLiteral("Host"));
        host.resize(900, 520);
        auto* page = new TFrame_ViewModbusTCP(&host, modbus);
        page->LoadView();
        page->AttachToModel();
        page->PrepareShow();
        return GrabForm(host);
    });
}

// The unit list's destination frame over an N8 and an N8M unit, and the
// device selection for two addresses: one with two candidates (the first
// chosen), one with none.
QImage GrabDestinationList(bool selection)
{
    return GrabWithN8Unit([selection](TUnitN8& unit) {
        auto* units = dynamic_cast<TUnits*>(unit.GetOwner());
        std::unique_ptr<TUnitBase> made = units ? CreateUnitOfModel(QStringLiteral("N8M"), units) : nullptr;
        auto* mesh = dynamic_cast<TUnitN8M*>(made.get());
        if (!mesh) {
            ADD_FAILURE() << "no N8M unit";
            return QImage();
        }
        mesh->SetUnitName(QStringLiteral("Mesh Relay"));
        units->TUnitsBase::AddUnit(std::move(made));
        unit.GetEthernet()->SetIPAddress(0x0A000007);
        mesh->GetEthernet()->SetIPAddress(0x0A000007);
        if (selection) {
            TIPAddressToNetworkDeviceTranslation translation;
            translation.AddAddresses({0x0A000007, 0x0A000063});
            translation.AddDevices({unit.GetEthernet(), mesh->GetEthernet()});
            translation.SetSelection(0, 0);
            TForm_ViewIPDeviceSelection form(nullptr, translation);
            return GrabForm(form);
        }
        QWidget host;
        host.setObjectName(QStringLiteral("Host"));
        host.resize(560, 260);
        auto* frame = dynamic_cast<TFrame_ViewList*>(units->CreateListView(&host));
        if (!frame)
            return QImage();
        frame->PrepareShow();
        return GrabForm(host);
    });
}

// The mapping linker over an unknown input mapping whose source is another
// N8 unit of the project.
QImage GrabInputMappingLinker()
{
    return GrabWithN8Unit([](TUnitN8& unit) {
        auto* units = dynamic_cast<TUnits*>(unit.GetOwner());
        std::unique_ptr<TUnitBase> made = units ? CreateUnitOfModel(QStringLiteral("N8"), units) : nullptr;
        TUnitBase* source = made.get();
        if (!source)
            return QImage();
        source->SetUnitName(QStringLiteral("Reservoir"));
        source->SetName(QStringLiteral("U_RESERVOIR"));
        source->SetAddressText(QStringLiteral("21"));
        units->TUnitsBase::AddUnit(std::move(made));
        TMappingsV1Incoming* list = unit.GetMappings()->GetLegacyIncoming();
        auto incoming = std::make_unique<TMappingV1Incoming>(list);
        TMappingV1Incoming* mapping = incoming.get();
        list->Add(std::move(incoming));
        mapping->Assign(source->GetUnitID(), {}, 40001, 7, 0);
        TForm_ViewInputMappingLinker form(nullptr, mapping);
        try {
            form.LoadView();
        } catch (const Exception& error) {
            ADD_FAILURE() << error.Message().toStdString();
            return QImage();
        }
        if (form.ListView_SourceInput->count() > 1)
            form.ListView_SourceInput->setCurrentRow(1);
        return GrabForm(form);
    });
}

// A serial port page in an operating mode.
template <class TFrame> QImage GrabSerialPage(bool rs485, int mode)
{
    return GrabWithN8Unit([rs485, mode](TUnitN8& unit) {
        TSerial* port = rs485 ? static_cast<TSerial*>(unit.GetRS485()) : static_cast<TSerial*>(unit.GetRS232());
        port->ChangeOperatingMode(nullptr, mode);
        if (mode == 1)
            unit.GetModbusTCP()->GetMappings()->AddMapping(nullptr, 1, 0, 1000, rs485 ? 504 : 503, LoopbackAddress, 2,
                                                           40001, 4, true, 2);
        QWidget host;
        host.setObjectName(QStringLiteral("Host"));
        host.resize(760, 520);
        auto* page = new TFrame(&host, port);
        page->LoadView();
        page->AttachToModel();
        page->PrepareShow();
        return GrabForm(host);
    });
}

// The preview of a built-in report with a few rows, on its first page.
QImage GrabReportPreview(int kind)
{
    std::unique_ptr<TReportGenerator> rep;
    if (kind == 0) {
        auto unit = std::make_unique<TStaticRep>();
        if (!unit->PrepareReport())
            return {};
        unit->SetTitle(QStringLiteral("Pump House Configuration Report"));
        unit->SetDetailRow(QStringLiteral("Type"), QStringLiteral("240-2"));
        unit->SetDetailRow(QStringLiteral("System Address"), QStringLiteral("1"));
        unit->Report->SetFieldText(QStringLiteral("AiUpDetails_AlField"), QStringLiteral("Analogue Input Details"));
        unit->Report->SetFieldText(QStringLiteral("AoUpDetails_AlField"), QStringLiteral("Analogue Output Details"));
        unit->SetAinRow(QStringLiteral("Tank Level"), QStringLiteral("00:00:10:00"), QStringLiteral("5"));
        unit->SetAotRow(NotAvailableForUnitType, QString());
        unit->SetDinRow(QStringLiteral("Pump Running"), QStringLiteral("00:01:00:00"));
        unit->SetSetpointPercentRow(QStringLiteral("High Level"), QStringLiteral("00:00:01:00"), QStringLiteral("90"),
                                    QStringLiteral("10"));
        rep = std::move(unit);
    } else if (kind == 1) {
        auto mapping = std::make_unique<TMappingRep>();
        if (!mapping->PrepareReport())
            return {};
        mapping->SetHeading(QStringLiteral("Pump House Mapping Configuration Report"));
        for (int i = 1; i <= 6; ++i)
            mapping->SetRowFields(QStringLiteral("Digital"), QStringLiteral("DIN %1").arg(i), QStringLiteral("N"),
                                  QStringLiteral("Reservoir"), QStringLiteral("DOT %1").arg(i),
                                  {QStringLiteral("Relay A"), QString(), QString(), QString(), QString()});
        rep = std::move(mapping);
    } else {
        auto block = std::make_unique<TMappingBlockRep>(kind == 3);
        if (!block->PrepareReport())
            return {};
        block->SetHeading(QStringLiteral("Reservoir Mapping Configuration Report"));
        block->SetHeadingIO(QStringLiteral("Reservoir Mapping IO Report"));
        block->SetHeadingMapping(QStringLiteral("Reservoir Mapping Summary"));
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            if (kind == 3)
                block->SetMappingRowNoRepeaters(QStringLiteral("Block ") + n, QStringLiteral("Pump House"),
                                                QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("00:10:00"),
                                                QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("DIN ") + n,
                                                QStringLiteral("N"), QStringLiteral("DOT ") + n);
            else {
                block->SetMappingRow(n, QStringLiteral("Block ") + n, QStringLiteral("Pump House"), QStringLiteral("0"),
                                     QStringLiteral("00:10:00"), QStringLiteral("5"), QStringLiteral("1"),
                                     QStringLiteral("DIN ") + n, QStringLiteral("N"), QStringLiteral("DOT ") + n);
                block->SetRepeaterRow(n, QStringLiteral("Block ") + n, QStringLiteral("Pump House"),
                                      QStringLiteral("2"),
                                      {QStringLiteral("Relay A"), QString(), QString(), QString(), QString()});
            }
        }
        rep = std::move(block);
    }
    rep->SetHeader(QStringLiteral("Waterworks"), QStringLiteral("Pump House"));
    QPointer<TForm_Preview> preview = rep->Preview();
    if (!preview)
        return {};
    preview->resize(std::min(preview->width(), 1280), std::min(preview->height(), 800));
    const QImage image = GrabForm(*preview);
    delete preview.data();
    return image;
}

const std::vector<TDialogShot>& Dialogs()
{
    static const std::vector<TDialogShot> dialogs = {
        {QStringLiteral("TForm_BubbleHint"), GrabBalloonOverFieldFrame},
        {QStringLiteral("TTheReportViewStatic_Form"), [](TShotContext&) { return GrabReportPreview(0); }},
        {QStringLiteral("TTheMappingReportViewer_Form"), [](TShotContext&) { return GrabReportPreview(1); }},
        {QStringLiteral("TForm_MappingBlockReportRpts"), [](TShotContext&) { return GrabReportPreview(2); }},
        {QStringLiteral("TForm_MappingBlockReportNoRpts"), [](TShotContext&) { return GrabReportPreview(3); }},
        {QStringLiteral("TNewProject_Form"), GrabNewProjectForm},
        {QStringLiteral("TTheUnitType_Form"), GrabUnitTypeForm},
        {QStringLiteral("TTheUnitDetails_Form"), GrabUnitDetailsForm},
        {QStringLiteral("TPasswordForm"), GrabPasswordForm},
        {QStringLiteral("TForm_EditValues"), GrabEditValuesForm},
        {QStringLiteral("TForm_UnitIOMultiSelect"), GrabUnitIOMultiSelectForm},
        {QStringLiteral("TForm_UnitsList"), GrabUnitsListForm},
        {QStringLiteral("TForm_SpinEdit"), GrabSpinEditForm},
        {QStringLiteral("TForm_ViewVexconProjectKavroSecurityKey"), GrabSecurityCodeForm},
        {QStringLiteral("TFrame_ViewConfigNavigator"), GrabNavigatorOverN8Project},
        {QStringLiteral("TFrame_ViewTableManager"), GrabTableWithCellEditor},
        {QStringLiteral("TForm_ViewUnitConnect"), GrabUnitConnectForm},
        {QStringLiteral("TForm_ViewUnitLoad"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitLoad>(ckEthernet); }},
        {QStringLiteral("TForm_ViewUnitProgram"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckEthernet); }},
        {QStringLiteral("TFrame_ViewUnitConnection_USB"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckUSBExternal); }},
        {QStringLiteral("TFrame_ViewUnitConnection_USBBoot"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckUSBBoot); }},
        {QStringLiteral("TFrame_ViewUnitConnection_File"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckFile); }},
        {QStringLiteral("TFrame_ViewUnitConnection_Radio"),
         [](TShotContext&) { return GrabUnitLoadForm<TForm_ViewUnitProgram>(ckRadio); }},
        {QStringLiteral("TForm_ViewNetworkUnitRadio"), GrabNetworkUnitRadioForm},
        {QStringLiteral("TForm_ViewUnitThermocoupleEdit"), GrabThermocoupleEditForm},
        {QStringLiteral("TForm_ViewUnitBroadcastUnitSelector"), GrabBroadcastUnitSelector},
        {QStringLiteral("TForm_ViewIOEdit_DigitalOutput"), [](TShotContext&) { return GrabIOEdit(1, false); }},
        {QStringLiteral("TForm_ViewIOEdit_DigitalInput"), [](TShotContext&) { return GrabIOEdit(10001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_PulsedOutput"), [](TShotContext&) { return GrabIOEdit(46001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_AnalogueOutput"), [](TShotContext&) { return GrabIOEdit(40001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_AnalogueInput"), [](TShotContext&) { return GrabIOEdit(30001, false); }},
        {QStringLiteral("TForm_ViewIOEdit_AnalogueInputZeroSpan"),
         [](TShotContext&) { return GrabIOEdit(30009, true); }},
        {QStringLiteral("TFrame_ViewRBXDescriptionManager"), GrabRBXDescriptionPage},
        {QStringLiteral("TForm_ViewRBXDecriptionEdit"), GrabRBXDescriptionEdit},
        {QStringLiteral("TForm_ViewUnitTerminal"), GrabTerminalOverPeer},
        {QStringLiteral("TForm_ViewUnitMonitorComms"), GrabMonitorOverPeer},
        {QStringLiteral("TForm_ViewUnitN8IODiagnostics"), GrabIODiagnosticsOverPeer},
        {QStringLiteral("TForm_ViewUnitIOSelector"), GrabIOSelectorForm},
        {QStringLiteral("TForm_ViewSensitivityBlock"), GrabSensitivityBlockForm},
        {QStringLiteral("TForm_ViewUpdateFailure_word"), [](TShotContext&) { return GrabUpdateFailureForm(false); }},
        {QStringLiteral("TForm_ViewUpdateFailure_bit"), [](TShotContext&) { return GrabUpdateFailureForm(true); }},
        {QStringLiteral("PopupMenu_ComPort"), GrabComPortPopup},
        {QStringLiteral("TFrame_ViewModbusTCP"), [](TShotContext&) { return GrabModbusTCPPage(); }},
        {QStringLiteral("TFrame_ViewUnitDestinationList"), [](TShotContext&) { return GrabDestinationList(false); }},
        {QStringLiteral("TForm_ViewIPDeviceSelection"), [](TShotContext&) { return GrabDestinationList(true); }},
        {QStringLiteral("TForm_ViewInputMappingLinker"), [](TShotContext&) { return GrabInputMappingLinker(); }},
        {QStringLiteral("TForm_ViewModbusTCPMapping"), [](TShotContext&) { return GrabModbusMappingForm(false); }},
        {QStringLiteral("TForm_ViewModbusTCPMapping_RS485"), [](TShotContext&) { return GrabModbusMappingForm(true); }},
        {QStringLiteral("TFrame_ViewRS232_None"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS232>(false, 0); }},
        {QStringLiteral("TFrame_ViewRS232_Modbus"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS232>(false, 1); }},
        {QStringLiteral("TFrame_ViewRS232_Expansion"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS232>(false, 2); }},
        {QStringLiteral("TFrame_ViewRS485_None"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS485>(true, 0); }},
        {QStringLiteral("TFrame_ViewRS485_Modbus"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS485>(true, 1); }},
        {QStringLiteral("TFrame_ViewRS485_Expansion"),
         [](TShotContext&) { return GrabSerialPage<TFrame_ViewRS485>(true, 2); }},
    };
    return dialogs;
}

// ---- Output ---------------------------------------------------------------------

class Screenshot : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        const QString dir = qEnvironmentVariable("TARVIX_SCREENSHOT_DIR");
        FOutput = dir.isEmpty() ? FilePath(QStringLiteral("screenshots")) : dir;
        ASSERT_TRUE(QDir().mkpath(FOutput));
    }

    // The shipped settings, the program started and its window at 1280 x 800.
    void StartProgram(TTarvixProgram& program)
    {
        WriteFileBytes(SettingsPath(), ReadFileBytes(QStringLiteral(TARVIX_BIN_DIR "/Tarvix.cpf")));
        ASSERT_TRUE(program.Start());
        program.MainForm()->resize(ShotSize);
        QCoreApplication::processEvents();
    }

    // Checks the picture is drawn and fits, and saves it under the output.
    void Save(const QImage& image, const QString& relative)
    {
        SCOPED_TRACE(relative.toStdString());
        ASSERT_FALSE(image.isNull());
        const QSize size = image.size() / image.devicePixelRatio();
        EXPECT_GT(size.width(), 0);
        EXPECT_GT(size.height(), 0);
        EXPECT_LE(size.width(), ShotSize.width());
        EXPECT_LE(size.height(), ShotSize.height());
        const QString path = QDir(FOutput).filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        EXPECT_TRUE(image.save(path));
    }

    QString FOutput;
};

// A node's captions from the root down, as a file name.
QString NodeFileName(int number, const QModelIndex& index)
{
    QStringList captions;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        captions.prepend(at.data().toString());
    QString path = captions.join(u'_');
    path.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    return QStringLiteral("%1_%2.png").arg(number, 2, 10, QLatin1Char('0')).arg(path);
}

// Every node in display order: each node, then its children.
void CollectNodes(QTreeView& tree, const QModelIndex& parent, QList<QModelIndex>& nodes)
{
    const QAbstractItemModel* model = tree.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        nodes.append(index);
        tree.expand(index);
        CollectNodes(tree, index, nodes);
    }
}

TEST_F(Screenshot, TheStartedMainWindowRenders)
{
    TTarvixProgram program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program));

    const QImage window = program.MainForm()->grab().toImage();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), program.MainForm()->size() * window.devicePixelRatio());
    // Something is drawn: menus, logo, title and buttons give many colours.
    QSet<QRgb> colours;
    for (int y = 0; y < window.height(); y += 3)
        for (int x = 0; x < window.width(); x += 3)
            colours.insert(window.pixel(x, y));
    EXPECT_GT(colours.size(), 16);

    Save(window, QStringLiteral("main_window.png"));
    Save(program.Splash()->grab().toImage(), QStringLiteral("main_window_splash.png"));
}

TEST_F(Screenshot, EveryTreeNodeOfEachFixture)
{
    for (const TTreeFixture& fixture : TreeFixtures()) {
        SCOPED_TRACE(fixture.Name.toStdString());
        // The program's own unit classes and pages, the questions to the
        // test's answers; the project opened in a copy (an open writes).
        TServiceScope services;
        RegisterProgramServices(services);
        services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
        QTemporaryDir copy;
        const QString folder = copy.filePath(fixture.Project);
        ASSERT_TRUE(CopyFixtureProject(fixture.Project, folder));
        TTarvixProgram program;
        ASSERT_NO_FATAL_FAILURE(StartProgram(program));
        TTheMainForm& window = *program.MainForm();
        OpenProjectThroughWindow(window, folder);
        QCoreApplication::processEvents();
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
        auto* tree = window.findChild<QTreeView*>();
        ASSERT_NE(tree, nullptr);
        QList<QModelIndex> nodes;
        CollectNodes(*tree, QModelIndex(), nodes);
        // The project node, "Units" and every unit at least.
        EXPECT_GE(nodes.size(), qsizetype(FixtureProject(fixture.Project).Units.size() + 2));
        for (int i = 0; i < nodes.size(); ++i) {
            tree->setCurrentIndex(nodes[i]);
            QCoreApplication::processEvents();
            Save(window.grab().toImage(),
                 QStringLiteral("tree/%1/%2").arg(fixture.Name, NodeFileName(i + 1, nodes[i])));
        }
    }
}

TEST_F(Screenshot, EachDialogOfTheList)
{
    TTarvixProgram program;
    ASSERT_NO_FATAL_FAILURE(StartProgram(program));
    TShotContext context{program};
    for (const TDialogShot& dialog : Dialogs())
        Save(dialog.Grab(context), QStringLiteral("dialogs/%1.png").arg(dialog.ClassName));
}

// Last: the index of every picture in the output folder.
TEST_F(Screenshot, WritesTheIndex)
{
    QStringList pictures;
    QDirIterator it(FOutput, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures.append(QDir(FOutput).relativeFilePath(it.next()));
    // The main window first, then the tree walks and the dialogs.
    std::sort(pictures.begin(), pictures.end(), [](const QString& left, const QString& right) {
        const bool leftTop = !left.contains(u'/');
        const bool rightTop = !right.contains(u'/');
        return leftTop != rightTop ? leftTop : left < right;
    });
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tarvix screenshots</title>"
                       "<style>body{font-family:sans-serif} figure{display:inline-block;margin:8px;"
                       "vertical-align:top} img{max-width:640px;border:1px solid #ccc}</style>"
                       "</head><body>\n<h1>Tarvix screenshots</h1>\n");
    QString section;
    for (const QString& picture : pictures) {
        const QString folder = QFileInfo(picture).path();
        if (folder != section) {
            section = folder;
            html += QStringLiteral("<h2>%1</h2>\n")
                        .arg((folder == u'.' ? QStringLiteral("main window") : folder).toHtmlEscaped());
        }
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\"></a><figcaption>%2</figcaption></figure>\n")
                    .arg(picture.toHtmlEscaped(), QFileInfo(picture).completeBaseName().toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>\n");
    WriteFileBytes(QDir(FOutput).filePath(QStringLiteral("index.html")), html.toUtf8());
    EXPECT_TRUE(QFileInfo::exists(QDir(FOutput).filePath(QStringLiteral("index.html"))));
}

} // namespace
} // namespace tarvix::test
