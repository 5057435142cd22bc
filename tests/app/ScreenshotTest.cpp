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
#include "LegacyMappingDialogShots.h"
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/SplashForm.h"
#include "app/TarvixProgram.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/SpinEditForm.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/legacy/AddressPickerForm.h"
#include "app/legacy/AinCalibrationForms.h"
#include "app/legacy/CompileForm.h"
#include "app/legacy/ImageEditForm.h"
#include "app/legacy/LegacyIODialogs.h"
#include "app/legacy/LinkMappingForm.h"
#include "app/legacy/RadioForms.h"
#include "app/legacy/ReadInputsForms.h"
#include "app/legacy/UnitDetailForm.h"
#include "app/mainwindow/ComPortController.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/RotarySetPoint720RMT.h"
#include "app/rbx/FormRBXConfigure.h"
#include "app/rbx/FormRBXPulsedOut.h"
#include "app/reports/PrintPreview.h"
#include "app/reports/ReportGenerators.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "comms/framed/DebugSocket.h"
#include "comms/n8/EthernetConnection.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/objects/ObjectBase.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/settings/ComPorts.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "n8model/N8ModelServices.h"
#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/io/IOList.h"
#include "n8model/io/IOsN8.h"
#include "n8model/io/RBXDescriptions.h"
#include "n8model/mappings/BlockMappings.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/PollMappings.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitsN8.h"
#include "peers/N8TelnetPeer.h"
#include "peers/RBXModuleSimulator.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"
#include "views/PumpTableSupport.h"
#include "views/ViewsServices.h"
#include "views/commslog/TheFilterCommsForm.h"
#include "views/commslog/TheLoopbackForm.h"
#include "views/commslog/TheSocketForm.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"
#include "views/dialogs/FrameViewUnitDestinationList.h"
#include "views/frames/FormBubbleHint.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/NetworkRadioForm.h"
#include "views/n8/ThermocoupleEditForm.h"
#include "views/n8/associations/FrameViewIOAssociation.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/blocks/UpdateFailureViews.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/RBXDescriptionViews.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingsFrame.h"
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
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/RowListModel.h"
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
#include <QImageReader>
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
#include <QTabWidget>
#include <QTableView>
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
        {QStringLiteral("gateway"), QStringLiteral("gateway")},
        {QStringLiteral("linking"), QStringLiteral("linking")},
        {QStringLiteral("profibus"), QStringLiteral("profibus")},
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

// The project location dialog in its restore mode, as "&Restore Project" and
// the template commands show it.
QImage GrabRestoreForm(const QString& caption)
{
    TNewProject_Form form;
    form.NewProjectMode = true;
    form.RestoreMode = true;
    form.InitialLocation = QStringLiteral("/plants");
    form.setWindowTitle(caption);
    return GrabForm(form);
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

// The radio and calibration dialogs of a legacy unit, as after a read.
QImage GrabTxFrequencyForm(TShotContext&)
{
    TTheTxFrequency_Form form;
    form.show();
    form.Range_Panel->setText(QStringLiteral("458.5000 to 458.9500"));
    form.Frequency_Edit->setText(QStringLiteral("458.5250"));
    return GrabForm(form);
}

QImage GrabTxPowerForm(TShotContext&)
{
    TTxPower_Form form;
    return GrabForm(form);
}

QImage GrabAinRangeForm(TShotContext&)
{
    TTheAinRange_Form form;
    form.Presets.first()->setChecked(true);
    return GrabForm(form);
}

QImage GrabAinCalibrationForm(TShotContext&)
{
    TTheAinCalibration_Form form;
    form.AskRangeOnShow = false;
    form.show();
    form.Range_Panel->setText(QStringLiteral("4 - 20 mA"));
    form.LowValue_Edit->setText(QStringLiteral("4"));
    form.LowValue_Panel->setText(QStringLiteral(" Low Value processed. Raw input = 0x0800"));
    form.HiValue_Edit->setText(QStringLiteral("20"));
    return GrabForm(form);
}

// The read-inputs windows with values shown.
QImage GrabReadInputsForm(TShotContext&)
{
    TTheReadInputs_Form form;
    form.show();
    form.Timer->stop();
    form.Unit_Label->setText(QStringLiteral("Well Head"));
    // As for an analogue-capable unit with its analogue input in use.
    for (QWidget* control :
         std::initializer_list<QWidget*>{form.Edit_Din2, form.Edit_Pin2, form.Edit_Analog, form.Edit_Setpoint,
                                         form.Edit_Battery, form.SavePins_SpeedButton, form.Range_SpeedButton})
        control->setEnabled(true);
    form.Edit_Din1->setText(QStringLiteral("ON"));
    form.KrLed_Din1->SetState(TStatusLed::TState::On);
    form.Edit_Din2->setText(QStringLiteral("OFF"));
    form.KrLed_Din2->SetState(TStatusLed::TState::Off);
    form.Edit_Pin1->setText(QStringLiteral("1234"));
    form.Edit_Pin2->setText(QStringLiteral("56"));
    form.Edit_Analog->setText(QStringLiteral("12.00 mA"));
    form.Edit_Setpoint->setText(QStringLiteral("ON"));
    form.Edit_BattSP->setText(QStringLiteral("OFF"));
    form.Edit_Battery->setText(QStringLiteral("12.60 V"));
    return GrabForm(form);
}

QImage Grab720RMTReadInputsForm(TShotContext&)
{
    TForm_720RMTReadInputs form;
    const auto setUp = [](TUnitConversionObj& conversion, TDisplayUnitSet allowed, TDisplayUnits unit) {
        conversion.AllowedUnits = allowed;
        conversion.DefaultUnit = unit;
        conversion.FillDisplayUnitCombo();
    };
    setUp(form.AinConversion, 30, TDisplayUnits::DU_mA);
    setUp(form.ThermoConversion, 30, TDisplayUnits::DU_Percentage);
    setUp(form.TempConversion, 158, TDisplayUnits::DU_DegC);
    setUp(form.BattConversion, 94, TDisplayUnits::DU_V);
    form.show();
    form.Timer->stop();
    const QList<int> registers = {0x8000, 0, -1, -1, 1, 2, 0, 40, 32768, 24576, 30000, 40000, 0x8000, 0, 0, 0x8000};
    for (int i = 0; i < registers.size(); ++i)
        form.Values[i] = registers[i];
    form.ShowValues();
    return GrabForm(form);
}

QImage Grab720RMRReadInputsForm(TShotContext&)
{
    TForm_720RMRReadInputs form;
    form.show();
    form.Timer->stop();
    form.Readings.Status = {QStringLiteral("OK"), QStringLiteral("12.4"), QStringLiteral("23.9")};
    form.Readings.Rssi = 85;
    form.Readings.Analogue = 32768;
    form.Readings.Digital = {1, 0, -1};
    form.ShowInputs();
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

// The I/O association grid in a bare host, in one of its shapes: 0 single,
// 1 block, 2 random; local and destination registers of the same N8 unit.
QImage GrabIOAssociationGrid(int shape)
{
    return GrabOverN8Unit([shape](TUnitN8Base& unit) {
        TIOAssociationSingle single;
        TIOAssociationBlock block;
        TIOAssociationRandom random;
        TIOAssociationBase* shown = shape == 0   ? static_cast<TIOAssociationBase*>(&single)
                                    : shape == 1 ? static_cast<TIOAssociationBase*>(&block)
                                                 : static_cast<TIOAssociationBase*>(&random);
        shown->SetLocalUnit(&unit);
        shown->SetRemoteUnit(&unit);
        single.SetLocalRegisterValue(30001);
        single.SetRemoteReference(QStringLiteral("#40001"));
        block.SetMappingKind(3);
        block.SetLocalStart(30001);
        block.SetRemoteStart(40001);
        block.SetCount(4);
        random.SetRegisterPairs({{10001, 1}, {38001, 48001}, {30002, 40002}, {0, -1}});
        QWidget host;
        host.setObjectName(QStringLiteral("Host"));
        host.resize(640, 220);
        auto* layout = new QVBoxLayout(&host);
        auto* grid = new TFrame_ViewIOAssociation(&host);
        layout->addWidget(grid);
        grid->ShowAssociation(shown);
        return GrabForm(host);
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

// The stored legacy project opened without a window, with the program's
// unit classes, for the legacy units' dialogs.
QImage GrabWithLegacyProject(const std::function<QImage(TUnits&)>& grab)
{
    TServiceScope services;
    RegisterProgramServices(services);
    services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
    TestPrompt().SetLenient(true);
    QTemporaryDir copy;
    const QString folder = copy.filePath(QStringLiteral("legacy"));
    if (!CopyFixtureProject(QStringLiteral("legacy"), folder)) {
        ADD_FAILURE() << "no copy of the legacy project";
        return {};
    }
    TProjectCommandResult opened = OpenProjectFolder(QDir(folder).filePath(QStringLiteral("Project.ini")), {});
    TUnits* units = opened.Project ? TUnits::AsUnits(opened.Project->GetUnits()) : nullptr;
    if (!units) {
        ADD_FAILURE() << "the legacy project did not open";
        return {};
    }
    return grab(*units);
}

// The address picker for "Well Pump" with the address of another unit
// selected, in the mode.
QImage GrabAddressPicker(int mode)
{
    return GrabWithLegacyProject([mode](TUnits& units) {
        TAddressPicker_Form form;
        form.SetMode(mode);
        form.Unit = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Well Pump")));
        form.AddressCount = 1;
        form.show();
        QCoreApplication::processEvents();
        form.SelectAddress(5);
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
    });
}

// The compile dialog after a compile of the legacy project.
QImage GrabCompileForm()
{
    return GrabWithLegacyProject([](TUnits& units) {
        TTheCompile_Form form;
        TServiceScope scope;
        TProjectHost host = ProjectHost();
        host.AddCompileLine = [&form](const QString& text) { form.AddLine(text); };
        host.AddCompileError = [&form](const QString& text) { form.AddError(text); };
        scope.Install(ProjectHostSeam(), host);
        form.SetUnits(&units);
        form.show();
        QCoreApplication::processEvents();
        form.Compile_BitBtn->click();
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
    });
}

// The unit detail dialog with a period (disabling allowed) or a value.
QImage GrabUnitDetailForm(bool period)
{
    TForm_UnitDetail form;
    form.SetUnitLabel(QStringLiteral("Reservoir"));
    if (period) {
        form.ShowTimePanel();
        form.SetParamLabel(QStringLiteral("Ain1 Sample Rate"));
        form.SetPeriod(12345, true);
        form.SetRangeLabels(QStringLiteral("00:00:00:0.01"), QStringLiteral("99:23:59:59"));
    } else {
        form.ShowValuePanel();
        form.SetParamLabel(QStringLiteral("Din1 Debounce"));
        form.SetValueText(QStringLiteral("0.5"));
        form.SetUnitsLabel(QStringLiteral("sec"));
        form.SetRangeLabels(QStringLiteral("0"), QStringLiteral("255"));
    }
    return GrabForm(form);
}

// The mapping linker over an unknown input mapping of "Control Room" whose
// route names "Well Pump", its first input chosen.
QImage GrabLinkMappingForm()
{
    return GrabWithLegacyProject([](TUnits& units) {
        auto* gateway = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Control Room")));
        auto* source = dynamic_cast<TUnit*>(units.FindByName(QStringLiteral("Well Pump")));
        TMaps240c* maps = gateway ? TMaps240c::Of(gateway) : nullptr;
        if (!maps || !source) {
            ADD_FAILURE() << "no gateway or source";
            return QImage();
        }
        TRmts240cRecord route;
        route.ID = QStringLiteral("SHOTR");
        route.LOCALADDR = gateway->GetUnitID();
        route.T240CADDR = QStringLiteral("#3");
        route.REMOTEADDR = source->GetUnitID();
        route.SANDF1 = route.SANDF2 = route.SANDF3 = route.SANDF4 = QStringLiteral("-1");
        maps->LoadRemoteRow(route);
        TMaps240cRecord row{0,        QStringLiteral("SHOTM"), QStringLiteral("Unknown"), QStringLiteral("IP"),
                            route.ID, QStringLiteral("#1"),    QStringLiteral("20"),      QStringLiteral("-1")};
        maps->TakeImageMappingRow(row);
        TLinkMapping_Form form;
        form.Mapping = maps->FindMappingByID(row.ID);
        form.show();
        QCoreApplication::processEvents();
        if (form.SourceInput_ListView->Model()->Count() > 0) {
            form.SourceInput_ListView->Model()->SelectAndShow(0);
            form.SourceInput_ListViewClick(0);
        }
        QCoreApplication::processEvents();
        const QImage image = form.grab().toImage();
        form.close();
        return image;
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

// The mappings of an N8 unit for the mapping page and dialog: a Write Block
// to address 5 through a repeater, a Gather/Scatter of two pairs and a Poll;
// with `unknown` also a legacy incoming mapping whose sender is gone.
void AddShotMappings(TUnitN8& unit, bool unknown)
{
    TMappings2* mappings = unit.GetMappings();
    TMappingEditorValues block;
    block.Destination = QStringLiteral("#5");
    block.RepeaterPath = {QStringLiteral("#9")};
    block.Name = QStringLiteral("Tank Level");
    block.RegLocal = 10001;
    block.RegRemote = 1;
    block.Count = 8;
    block.UpdatePeriod = 3725;
    block.Ack = true;
    block.COSEnabled = true;
    mappings->GetBlockWrite()->CreateFromEditor(nullptr, block);
    TMappingEditorValues gather = block;
    gather.Name = QStringLiteral("Pumps");
    gather.Pairs = {{10001, 1}, {10003, 7}};
    mappings->GetGatherScatter()->CreateFromEditor(nullptr, gather);
    TMappingEditorValues poll;
    poll.Destination = QStringLiteral("#6");
    poll.UpdatePeriod = 0;
    mappings->GetPoll()->CreateFromEditor(nullptr, poll);
    if (unknown) {
        TMappingsV1Incoming* list = mappings->GetLegacyIncoming();
        auto incoming = std::make_unique<TMappingV1Incoming>(list);
        TMappingV1Incoming* mapping = incoming.get();
        list->Add(std::move(incoming));
        mapping->Assign(QStringLiteral("U_GONE"), {}, 40001, 7, 0);
    }
}

// The mapping page of an N8 unit, with or without the unknown mappings.
QImage GrabMappingsPage(bool unknown)
{
    return GrabWithN8Unit([unknown](TUnitN8& unit) {
        AddShotMappings(unit, unknown);
        QWidget host;
        host.setObjectName(QStringLiteral("Host"));
        host.resize(1100, 520);
        auto* page = new TFrame_ViewMappingsEdit(&host, unit.GetMappings());
        page->LoadView();
        page->AttachToModel();
        page->PrepareShow();
        return GrabForm(host);
    });
}

// The mapping dialog over a mapping of the kind (a mesh Write of an N8M for
// kind 6).
QImage GrabMappingForm(int kind)
{
    return GrabWithN8Unit([kind](TUnitN8& unit) {
        TMapping2* mapping = nullptr;
        std::unique_ptr<TUnitBase> made;
        if (kind == mk2BlockWriteMesh) {
            auto* units = dynamic_cast<TUnits*>(unit.GetOwner());
            made = units ? CreateUnitOfModel(QStringLiteral("N8M"), units) : nullptr;
            auto* mesh = dynamic_cast<TUnitN8M*>(made.get());
            if (!mesh)
                return QImage();
            mesh->SetUnitName(QStringLiteral("Mesh Relay"));
            TUnitN8M* owner = mesh;
            units->TUnitsBase::AddUnit(std::move(made));
            TMappingEditorValues values;
            values.DeviceDestination.IPAddress = 0x0A000063;
            values.Name = QStringLiteral("Relay Out");
            values.RegLocal = 10001;
            values.RegRemote = 1;
            values.Count = 4;
            mapping = owner->GetMappings()->GetBlockWriteMesh()->CreateFromEditor(nullptr, values);
        } else {
            AddShotMappings(unit, false);
            TMappings2* mappings = unit.GetMappings();
            if (kind == mk2LegacyWrite) {
                TMappingEditorValues io;
                io.Destination = QStringLiteral("#5");
                io.Name = QStringLiteral("Pump Run");
                io.RegLocal = 10001;
                io.RemoteRegister = QStringLiteral("#1");
                io.Ack = true;
                io.COSEnabled = true;
                mapping = mappings->GetLegacyWrite()->CreateFromEditor(nullptr, io);
            } else if (kind == mk2BlockWrite)
                mapping = mappings->GetBlockWrite()->Mapping(0);
            else if (kind == mk2GatherScatter)
                mapping = mappings->GetGatherScatter()->Mapping(0);
            else
                mapping = mappings->GetPoll()->Mapping(0);
        }
        if (!mapping)
            return QImage();
        TForm_ViewMapping form(nullptr, mapping);
        form.LoadView();
        return GrabForm(form);
    });
}

// A new mapping of the unit with the kind chosen in the type combo, as the
// user chooses it.
QImage GrabNewMappingForm(int kind)
{
    return GrabWithN8Unit([kind](TUnitN8& unit) {
        TForm_ViewMapping form(nullptr, unit.GetMappings());
        form.LoadView();
        const int index = form.ComboBox_MappingType->findData(kind);
        form.ComboBox_MappingType->setCurrentIndex(index >= 0 ? index : 0);
        return GrabForm(form);
    });
}

// The gateway loopback test after a few lines.
QImage GrabLoopbackForm(TShotContext&)
{
    TDebugSocket socket;
    TTheSocket_Form settings(nullptr, &socket);
    TTheLoopback_Form form(nullptr, &settings);
    form.Comms_ListBox->addItem(QStringLiteral("10:15:02 Iteration #1: Success. Elapsed time = 112"));
    form.Comms_ListBox->addItem(QStringLiteral("10:15:03 Iteration #2: Loopback timed out. Elapsed time = 10004"));
    form.Comms_ListBox->addItem(QStringLiteral("10:15:13 Execution stopped."));
    form.SuccessCount_Edit->setText(QStringLiteral("1"));
    form.FailCount_Edit->setText(QStringLiteral("1"));
    return GrabForm(form);
}

QImage GrabFilterCommsForm(TShotContext&)
{
    TTheFilterComms_Form form;
    form.DestIOFilter_Edit->setText(QStringLiteral("I/O 12"));
    return GrabForm(form);
}

// The debug socket settings with a typed address.
QImage GrabSocketForm(TShotContext&)
{
    TDebugSocket socket;
    TTheSocket_Form form(nullptr, &socket);
    form.SetIPAddressText(QStringLiteral("192.168.1.40"));
    form.SetDebugPort(2000);
    return GrabForm(form);
}

QImage GrabAboutBox(TShotContext&)
{
    TAboutBox form;
    form.ProgramVersion = QStringLiteral("4.2.0");
    form.ProgramBuild = QStringLiteral("118");
    return GrabForm(form);
}

// ---- The 720R-MT's pages and dialogs, over the legacy project's 720R-MT ----

QImage GrabOverLegacy720RMT(TShotContext& context, const std::function<QImage(TUnit720RMT& unit)>& grab)
{
    TServiceScope services;
    RegisterProgramServices(services);
    services.Install(PromptSeam(), static_cast<IPrompt*>(&TestPrompt()));
    QTemporaryDir copy;
    const QString folder = copy.filePath(QStringLiteral("legacy"));
    if (!CopyFixtureProject(QStringLiteral("legacy"), folder)) {
        ADD_FAILURE() << "no legacy project";
        return {};
    }
    TTheMainForm& window = *context.Program.MainForm();
    OpenProjectThroughWindow(window, folder);
    TUnits* units = window.Session ? window.Session->Units() : nullptr;
    auto* unit = units ? dynamic_cast<TUnit720RMT*>(units->FindByName(QStringLiteral("Reservoir"))) : nullptr;
    QImage image;
    if (unit && unit->GetBlockMaps())
        image = grab(*unit);
    else
        ADD_FAILURE() << "no 720R-MT";
    window.Projects->CloseProject();
    return image;
}

// The tables frame with the thermocouple type of the combo's item.
QImage Grab720RMTTables(TShotContext& context, int type)
{
    return GrabOverLegacy720RMT(context, [type](TUnit720RMT& unit) {
        TFrame_720RMTTables frame;
        frame.resize(900, 640);
        frame.LoadUnit(&unit);
        frame.ComboBox_ThermoCoupleType->setCurrentIndex(type);
        frame.ComboBox_ThermoCoupleTypeClick();
        return GrabForm(frame);
    });
}

// The user-defined tables without cold-junction compensation: the greyed
// cold-junction table.
QImage Grab720RMTTablesWithoutCompensation(TShotContext& context)
{
    return GrabOverLegacy720RMT(context, [](TUnit720RMT& unit) {
        TFrame_720RMTTables frame;
        frame.resize(900, 640);
        frame.LoadUnit(&unit);
        frame.ComboBox_ThermoCoupleType->setCurrentIndex(5);
        frame.ComboBox_ThermoCoupleTypeClick();
        frame.CheckBox_TempComp->setChecked(false);
        frame.CheckBox_TempCompClick();
        frame.Table_ColdJunction->setCurrentIndex(frame.Table_ColdJunction->model()->index(2, 1));
        return GrabForm(frame);
    });
}

// An inverted input to register 100 of the gateway.
T720RMTMappingForm ShotMapping(TUnit720RMT& unit)
{
    T720RMTMappingForm form;
    form.Name = QStringLiteral("Reservoir level");
    form.Inputs = {{8, 0, true, QStringLiteral("Analogue Input")}};
    TUnits* units = TUnits::AsUnits(unit.GetUnitList());
    auto* gateway = units ? dynamic_cast<TUnit*>(units->FindByName(QStringLiteral("Control Room"))) : nullptr;
    form.DestinationUnit = gateway ? gateway->GetUnitID() : QString();
    form.DestinationIOText = QStringLiteral("100");
    return form;
}

QImage Grab720RMTMappingForm(TShotContext& context)
{
    return GrabOverLegacy720RMT(context, [](TUnit720RMT& unit) {
        TForm_720RMTMapping form;
        form.MappingUnit = &unit;
        form.SetRepeatersVisible(true);
        form.Label_UnitName->setText(unit.GetUnitName());
        form.ResetForNewMapping();
        form.FillAvailableInputs();
        form.FillDestinationUnits();
        form.FillRepeaterCombos();
        form.LoadForm(ShotMapping(unit));
        return GrabForm(form);
    });
}

QImage Grab720RMTMappingsTable(TShotContext& context)
{
    return GrabOverLegacy720RMT(context, [](TUnit720RMT& unit) {
        TBlockMaps720RMT& image = *unit.GetBlockMaps();
        T720RMTMappingForm mapping = ShotMapping(unit);
        TestPrompt().SetLenient(true);
        if (image.ValidateMappingForm(mapping))
            image.StoreMappingForm(mapping, nullptr);
        TFrame_720RMTMappingsTable frame;
        frame.resize(1000, 400);
        frame.LoadUnit(&unit);
        return GrabForm(frame);
    });
}

QImage Grab720RMTRotarySetPoint(TShotContext& context, bool analogue)
{
    return GrabOverLegacy720RMT(context, [analogue](TUnit720RMT& unit) {
        TForm_720RMTRotarySetPoint form;
        form.LoadTable(&unit, analogue);
        return GrabForm(form);
    });
}

// ---- The legacy per-I/O dialogs, filled as a point of a unit fills them ----

QImage GrabUpdateTimesForm(TShotContext&)
{
    TTheUpdatetimesForm form;
    form.setWindowTitle(QStringLiteral("DIN Configuration"));
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Type_Label->setText(QStringLiteral("DIN"));
    form.Address_Label->setText(QStringLiteral("2"));
    form.DisplayUpdateTime(QStringLiteral("00:00:15:00"));
    form.MaxValue_Label->setText(QStringLiteral("18:04:15:00"));
    form.MinValue_Label->setText(QStringLiteral("00:00:00:01"));
    return GrabForm(form);
}

QImage GrabSensConfigForm(TShotContext&)
{
    TTheSensConfig_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.IOType_Label->setText(QStringLiteral("AIN"));
    form.Address_Label->setText(QStringLiteral("1"));
    form.Sensitivity_Edit->setText(QStringLiteral("3.00"));
    form.Units_Label->setText(QStringLiteral("%"));
    form.MaxValue_Label->setText(QStringLiteral("100.00 %"));
    form.MinValue_Label->setText(QStringLiteral("0.00 %"));
    return GrabForm(form);
}

QImage GrabSetPointConfigForm(TShotContext&)
{
    TTheSetPointConfig_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Name_Label->setText(QStringLiteral("Tank Level"));
    form.High_Edit->setText(QStringLiteral("70"));
    form.Low_Edit->setText(QStringLiteral("30"));
    form.HiSP_Label->setText(QStringLiteral("%"));
    form.LoSP_Label->setText(QStringLiteral("%"));
    form.MaxValue_Label->setText(QStringLiteral("100 %"));
    form.MinValue_Label->setText(QStringLiteral("0.1 %"));
    return GrabForm(form);
}

QImage GrabPinConfigForm(TShotContext&)
{
    TThePinConfig_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Label_IO->setText(QStringLiteral("Flow Count"));
    form.Sens_Edit->setText(QStringLiteral("1"));
    form.SensMax_Label->setText(QStringLiteral("32000"));
    form.SensMin_Label->setText(QStringLiteral("1"));
    form.DivideMax_Label->setText(QStringLiteral("256"));
    form.DivideMin_Label->setText(QStringLiteral("1"));
    form.Div10_CheckBox->setVisible(false);
    return GrabForm(form);
}

QImage GrabPulsedInputRateForm(TShotContext&)
{
    TThePulsedInputRate_Form form;
    form.Unit_Label->setText(QStringLiteral("Pump House"));
    form.Address_Label->setText(QStringLiteral("1"));
    form.Rate_Edit->setText(QStringLiteral("10.00"));
    form.MaxValue_Label->setText(QStringLiteral("1000.00"));
    form.MinValue_Label->setText(QStringLiteral("0.10"));
    return GrabForm(form);
}

QImage GrabImageEditForm(TShotContext&)
{
    TImageEdit_Form form;
    form.Register_Label->setText(QStringLiteral("1024"));
    form.SetValue(0x1F, TImageEdit_Form::Hex);
    return GrabForm(form);
}

// ---- The serial expansion module tool over a simulated module ----------------

constexpr int RBXShotPort = 61;

// The window as the Utilities menu opens it (any module), connected to a
// simulated module of the type whose channels are all `hardware` with scale
// `scale`, showing the page `pick` names: at the size it opens at, never
// resized for the picture.
QImage GrabRBXConfigure(quint16 type, quint16 hardware, quint16 scale,
                        const std::function<QWidget*(TForm_RBXConfigure&)>& pick)
{
    peers::TRBXModuleSimulator module(type);
    for (int n = 0; n < 8; ++n) {
        module.SetConfiguration(101 + n, scale);
        module.SetConfiguration(133 + n, hardware);
    }
    RegisterComPort(RBXShotPort, QString::fromStdString(module.SlavePath()));
    QImage image;
    {
        TForm_RBXConfigure form;
        if (form.PrepareForModule(true, 0, RBXShotPort)) {
            form.show();
            form.ConnectButtClick();
            form.ModbusTimer->stop();
            if (QWidget* page = pick(form))
                form.PageControl_RBX->setCurrentWidget(page);
            QCoreApplication::processEvents();
            image = form.grab().toImage();
            form.ModbusTimer->stop();
            form.close();
        }
    }
    UnregisterComPort(RBXShotPort);
    return image;
}

// The "Edit Targets" dialog of the pulsed outputs, as it opens.
QImage GrabRBXPulsedOut(TShotContext&)
{
    TForm_RBXConfigure window;
    return GrabForm(*window.PulsedOutForm());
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
        {QStringLiteral("TMappingConfig_Form"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::IOMapping, false); }},
        {QStringLiteral("TMappingConfig_Form_Gateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::IOMapping, true); }},
        {QStringLiteral("TMappingConfig_Form_ToGateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::IOMappingToGateway, false); }},
        {QStringLiteral("TTheCommsMappingConfig_Form"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::CommsFail, false); }},
        {QStringLiteral("TTheCommsMappingConfig_Form_Gateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::CommsFail, true); }},
        {QStringLiteral("TThePollMappingConfig_Form"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::Poll, false); }},
        {QStringLiteral("TThePollMappingConfig_Form_Gateway"),
         [](TShotContext&) { return GrabLegacyMappingDialog(TLegacyMappingShot::Poll, true); }},
        {QStringLiteral("TTheReportViewStatic_Form"), [](TShotContext&) { return GrabReportPreview(0); }},
        {QStringLiteral("TTheMappingReportViewer_Form"), [](TShotContext&) { return GrabReportPreview(1); }},
        {QStringLiteral("TForm_MappingBlockReportRpts"), [](TShotContext&) { return GrabReportPreview(2); }},
        {QStringLiteral("TForm_MappingBlockReportNoRpts"), [](TShotContext&) { return GrabReportPreview(3); }},
        {QStringLiteral("TNewProject_Form"), GrabNewProjectForm},
        {QStringLiteral("TNewProject_Form_Restore"),
         [](TShotContext&) { return GrabRestoreForm(QStringLiteral("Restore Project To")); }},
        {QStringLiteral("TNewProject_Form_Template"),
         [](TShotContext&) { return GrabRestoreForm(QStringLiteral("Create new project ...")); }},
        {QStringLiteral("TTheUnitType_Form"), GrabUnitTypeForm},
        {QStringLiteral("TTheUnitDetails_Form"), GrabUnitDetailsForm},
        {QStringLiteral("TPasswordForm"), GrabPasswordForm},
        {QStringLiteral("TForm_EditValues"), GrabEditValuesForm},
        {QStringLiteral("TForm_UnitIOMultiSelect"), GrabUnitIOMultiSelectForm},
        {QStringLiteral("TForm_UnitsList"), GrabUnitsListForm},
        {QStringLiteral("TForm_SpinEdit"), GrabSpinEditForm},
        {QStringLiteral("TTheTxFrequency_Form"), GrabTxFrequencyForm},
        {QStringLiteral("TTxPower_Form"), GrabTxPowerForm},
        {QStringLiteral("TTheAinRange_Form"), GrabAinRangeForm},
        {QStringLiteral("TTheAinCalibration_Form"), GrabAinCalibrationForm},
        {QStringLiteral("TTheReadInputs_Form"), GrabReadInputsForm},
        {QStringLiteral("TForm_720RMTReadInputs"), Grab720RMTReadInputsForm},
        {QStringLiteral("TForm_720RMRReadInputs"), Grab720RMRReadInputsForm},
        {QStringLiteral("TAddressPicker_Form"), [](TShotContext&) { return GrabAddressPicker(0); }},
        {QStringLiteral("TAddressPicker_Form_AddressMap"), [](TShotContext&) { return GrabAddressPicker(1); }},
        {QStringLiteral("TTheCompile_Form"), [](TShotContext&) { return GrabCompileForm(); }},
        {QStringLiteral("TForm_UnitDetail_Period"), [](TShotContext&) { return GrabUnitDetailForm(true); }},
        {QStringLiteral("TForm_UnitDetail_Value"), [](TShotContext&) { return GrabUnitDetailForm(false); }},
        {QStringLiteral("TLinkMapping_Form"), [](TShotContext&) { return GrabLinkMappingForm(); }},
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
        {QStringLiteral("TFrame_ViewIOAssociation_Single"), [](TShotContext&) { return GrabIOAssociationGrid(0); }},
        {QStringLiteral("TFrame_ViewIOAssociation_Block"), [](TShotContext&) { return GrabIOAssociationGrid(1); }},
        {QStringLiteral("TFrame_ViewIOAssociation_Random"), [](TShotContext&) { return GrabIOAssociationGrid(2); }},
        {QStringLiteral("TForm_ViewUpdateFailure_word"), [](TShotContext&) { return GrabUpdateFailureForm(false); }},
        {QStringLiteral("TForm_ViewUpdateFailure_bit"), [](TShotContext&) { return GrabUpdateFailureForm(true); }},
        {QStringLiteral("PopupMenu_ComPort"), GrabComPortPopup},
        {QStringLiteral("TTheLoopback_Form"), GrabLoopbackForm},
        {QStringLiteral("TTheFilterComms_Form"), GrabFilterCommsForm},
        {QStringLiteral("TAboutBox"), GrabAboutBox},
        {QStringLiteral("TTheSocket_Form"), GrabSocketForm},
        {QStringLiteral("TFrame_ViewModbusTCP"), [](TShotContext&) { return GrabModbusTCPPage(); }},
        {QStringLiteral("TFrame_ViewUnitDestinationList"), [](TShotContext&) { return GrabDestinationList(false); }},
        {QStringLiteral("TForm_ViewIPDeviceSelection"), [](TShotContext&) { return GrabDestinationList(true); }},
        {QStringLiteral("TForm_ViewInputMappingLinker"), [](TShotContext&) { return GrabInputMappingLinker(); }},
        {QStringLiteral("TFrame_ViewMappingsEdit"), [](TShotContext&) { return GrabMappingsPage(false); }},
        {QStringLiteral("TFrame_ViewMappingsEdit_Unknown"), [](TShotContext&) { return GrabMappingsPage(true); }},
        {QStringLiteral("TForm_ViewMapping_IO"), [](TShotContext&) { return GrabMappingForm(mk2LegacyWrite); }},
        {QStringLiteral("TForm_ViewMapping_NewIO"), [](TShotContext&) { return GrabNewMappingForm(mk2LegacyWrite); }},
        {QStringLiteral("TForm_ViewMapping_Block"), [](TShotContext&) { return GrabMappingForm(mk2BlockWrite); }},
        {QStringLiteral("TForm_ViewMapping_GatherScatter"),
         [](TShotContext&) { return GrabMappingForm(mk2GatherScatter); }},
        {QStringLiteral("TForm_ViewMapping_Poll"), [](TShotContext&) { return GrabMappingForm(mk2Poll); }},
        {QStringLiteral("TForm_ViewMapping_Mesh"), [](TShotContext&) { return GrabMappingForm(mk2BlockWriteMesh); }},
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
        {QStringLiteral("TFrame_720RMTTables_K"), [](TShotContext& c) { return Grab720RMTTables(c, 3); }},
        {QStringLiteral("TFrame_720RMTTables_mV"), [](TShotContext& c) { return Grab720RMTTables(c, 0); }},
        {QStringLiteral("TFrame_720RMTTables_UserDefined"), [](TShotContext& c) { return Grab720RMTTables(c, 5); }},
        {QStringLiteral("TFrame_720RMTTables_UserDefinedGreyed"), Grab720RMTTablesWithoutCompensation},
        {QStringLiteral("TForm_720RMTMapping"), Grab720RMTMappingForm},
        {QStringLiteral("TFrame_720RMTMappingsTable"), Grab720RMTMappingsTable},
        {QStringLiteral("TForm_720RMTRotarySetPoint_Analogue"),
         [](TShotContext& c) { return Grab720RMTRotarySetPoint(c, true); }},
        {QStringLiteral("TForm_720RMTRotarySetPoint_Thermocouple"),
         [](TShotContext& c) { return Grab720RMTRotarySetPoint(c, false); }},
        {QStringLiteral("TTheUpdatetimesForm"), GrabUpdateTimesForm},
        {QStringLiteral("TTheSensConfig_Form"), GrabSensConfigForm},
        {QStringLiteral("TTheSetPointConfig_Form"), GrabSetPointConfigForm},
        {QStringLiteral("TThePinConfig_Form"), GrabPinConfigForm},
        {QStringLiteral("TThePulsedInputRate_Form"), GrabPulsedInputRateForm},
        {QStringLiteral("TImageEdit_Form"), GrabImageEditForm},
        {QStringLiteral("TForm_RBXConfigure"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.ConnectSheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_DIOCheck"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.DIOCheck.Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_PulseInputsSetup"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.DIOSetupSheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_PulsedOutputsSetup"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeDIO, 0, 0, [](TForm_RBXConfigure& f) { return f.PoutSetupSheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_SingleEndedVoltageInput"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeAIN, rbx::HardwareVoltageSingle, 0x1103,
                                     [](TForm_RBXConfigure& f) { return f.AINConfig[0].Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_AINCheck"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeAIN, rbx::HardwareVoltageSingle, 0x1103,
                                     [](TForm_RBXConfigure& f) { return f.AINCheck.Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_CurrentOutput"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeAOT, rbx::HardwareCurrentSingle, 0x0103,
                                     [](TForm_RBXConfigure& f) { return f.AOTConfig[1].Sheet; });
         }},
        {QStringLiteral("TForm_RBXConfigure_AOTCheck"),
         [](TShotContext&) {
             return GrabRBXConfigure(rbx::ModuleTypeAOT, rbx::HardwareCurrentSingle, 0x0103,
                                     [](TForm_RBXConfigure& f) { return f.AOTCheck.Sheet; });
         }},
        {QStringLiteral("TForm_RBXPulsedOut"), GrabRBXPulsedOut},
    };
    return dialogs;
}

// ---- Output ---------------------------------------------------------------------

// A node's captions from the root down, each with how many siblings before
// it have the same caption: the walker finds a node again by them, since
// showing a page may rebuild the nodes around it.
using TNodePath = QList<QPair<QString, int>>;

TNodePath PathOf(const QModelIndex& index)
{
    TNodePath path;
    for (QModelIndex at = index; at.isValid(); at = at.parent()) {
        const QString caption = at.data().toString();
        int same = 0;
        for (int row = 0; row < at.row(); ++row)
            if (at.siblingAtRow(row).data().toString() == caption)
                ++same;
        path.prepend({caption, same});
    }
    return path;
}

QModelIndex FindPath(const QAbstractItemModel& model, const TNodePath& path)
{
    QModelIndex at;
    for (const auto& [caption, same] : path) {
        QModelIndex next;
        for (int row = 0, seen = 0; row < model.rowCount(at) && !next.isValid(); ++row)
            if (model.index(row, 0, at).data().toString() == caption && seen++ == same)
                next = model.index(row, 0, at);
        if (!next.isValid())
            return {};
        at = next;
    }
    return at;
}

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
        WriteFileBytes(SettingsPath(), ReadFileBytes((tarvix::test::TestBinDir() + QStringLiteral("/Tarvix.cpf"))));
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

    // Selects the node and pictures the window. The Profibus master's network
    // node opens its editor modally instead of a page: the editor is pictured
    // and closed, and the tree goes back to the unit's node.
    void ShowNode(QWidget& window, QTreeView& tree, const TNodePath& path, const QString& name)
    {
        const QModelIndex node = FindPath(*tree.model(), path);
        ASSERT_TRUE(node.isValid()) << name.toStdString();
        if (path.last().first == TProfibusMstrConfig::NetworkNodeCaption) {
            TScriptedModal modal;
            modal.Expect<TTheProfiMstr_Form>([this, &name](TTheProfiMstr_Form& form) {
                QCoreApplication::processEvents();
                Save(form.grab().toImage(), name);
                form.reject();
            });
            tree.setCurrentIndex(node);
            QCoreApplication::processEvents();
            return;
        }
        tree.setCurrentIndex(node);
        QCoreApplication::processEvents();
        Save(window.grab().toImage(), name);
    }

    QString FOutput;
};

// The node's captions as a file name.
QString NodeFileName(int number, const TNodePath& path)
{
    QStringList captions;
    for (const auto& step : path)
        captions.append(step.first);
    QString name = captions.join(u'_');
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    return QStringLiteral("%1_%2.png").arg(number, 2, 10, QLatin1Char('0')).arg(name);
}

// Every node in display order: each node, then its children.
void CollectNodes(QTreeView& tree, const QModelIndex& parent, QList<TNodePath>& nodes)
{
    const QAbstractItemModel* model = tree.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        nodes.append(PathOf(index));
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
        QList<TNodePath> nodes;
        CollectNodes(*tree, QModelIndex(), nodes);
        // The project node, "Units" and every unit at least.
        EXPECT_GE(nodes.size(), qsizetype(FixtureProject(fixture.Project).Units.size() + 2));
        for (int i = 0; i < nodes.size(); ++i)
            ShowNode(window, *tree, nodes[i],
                     QStringLiteral("tree/%1/%2").arg(fixture.Name, NodeFileName(i + 1, nodes[i])));
        // Nodes that showing a page added (a gateway's link mappings node
        // appears once its mappings were listed) come last.
        QList<TNodePath> after;
        CollectNodes(*tree, QModelIndex(), after);
        int number = int(nodes.size());
        for (const TNodePath& node : after) {
            if (nodes.contains(node))
                continue;
            ++number;
            ShowNode(window, *tree, node, QStringLiteral("tree/%1/%2").arg(fixture.Name, NodeFileName(number, node)));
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

// The section of the index a picture goes under: the main window's first,
// then the windows other suites picture at the top of the folder (the RBX
// pages, the Profibus editors, the register and gateway dialogs), then each
// folder of the walk.
QString IndexSection(const QString& picture)
{
    const QString folder = QFileInfo(picture).path();
    if (folder != u'.')
        return folder;
    return picture.startsWith(QStringLiteral("main_window")) ? QStringLiteral("main window")
                                                             : QStringLiteral("windows");
}

int SectionOrder(const QString& section)
{
    if (section == QStringLiteral("main window"))
        return 0;
    return section == QStringLiteral("windows") ? 1 : 2;
}

// Last: the index of every picture in the output folder, each checked to fit
// as the walker's own are.
TEST_F(Screenshot, WritesTheIndex)
{
    QStringList pictures;
    QDirIterator it(FOutput, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pictures.append(QDir(FOutput).relativeFilePath(it.next()));
    std::sort(pictures.begin(), pictures.end(), [](const QString& left, const QString& right) {
        const QString leftSection = IndexSection(left);
        const QString rightSection = IndexSection(right);
        if (SectionOrder(leftSection) != SectionOrder(rightSection))
            return SectionOrder(leftSection) < SectionOrder(rightSection);
        return leftSection != rightSection ? leftSection < rightSection : left < right;
    });
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Tarvix screenshots</title>"
                       "<style>body{font-family:sans-serif} figure{display:inline-block;margin:8px;"
                       "vertical-align:top} img{max-width:640px;border:1px solid #ccc}</style>"
                       "</head><body>\n<h1>Tarvix screenshots</h1>\n");
    QString section;
    for (const QString& picture : pictures) {
        SCOPED_TRACE(picture.toStdString());
        const QSize size = QImageReader(QDir(FOutput).filePath(picture)).size();
        EXPECT_TRUE(size.isValid());
        EXPECT_LE(size.width(), ShotSize.width());
        EXPECT_LE(size.height(), ShotSize.height());
        if (IndexSection(picture) != section) {
            section = IndexSection(picture);
            html += QStringLiteral("<h2>%1</h2>\n").arg(section.toHtmlEscaped());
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
