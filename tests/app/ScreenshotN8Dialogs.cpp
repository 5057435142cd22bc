// Pictures of the N8 units' pages and dialogs for the screenshot walker's
// list (ScreenshotDialogs.cpp): over new N8 projects, the N8 fixture project
// and a telnet peer.
#include "ScreenshotDialogs.h"

#include "FixtureProjects.h"
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "comms/n8/EthernetConnection.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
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
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"
#include "views/ViewsServices.h"
#include "views/dialogs/FrameViewUnitDestinationList.h"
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
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace tarvix::test {
namespace {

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

} // namespace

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

// The forms and pages the list pictures through the templates.
template QImage GrabUnitLoadForm<TForm_ViewUnitLoad>(int kind);
template QImage GrabUnitLoadForm<TForm_ViewUnitProgram>(int kind);
template QImage GrabSerialPage<TFrame_ViewRS232>(bool rs485, int mode);
template QImage GrabSerialPage<TFrame_ViewRS485>(bool rs485, int mode);

} // namespace tarvix::test
