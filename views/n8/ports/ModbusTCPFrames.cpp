/*
 * Shows a unit's Modbus TCP settings on a page with a client and a server tab, and its client
 * mappings in a table that a filter can narrow. The table builds a heading, which fixes the
 * columns, and then a row per mapping; rows read the bound mapping whenever text, colour or sort
 * order is asked for. Later list messages add, drop or repaint rows. On the page, loading fills
 * the controls under the Updating flag, while a user's change goes through a project edit. The
 * filter must be set before the table loads, because it picks the columns.
 */
#include "views/n8/ports/ModbusTCPFrames.h"

#include "foundation/text/StringDef.h"
#include "foundation/text/Utilities.h"
#include "n8model/ports/ModbusTCP.h"
#include "project/units/UnitBaseObject.h"
#include "views/n8/registers/IOSelectorCombo.h"
#include "views/tables/ErrorHandler.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// ---- Rows ----------------------------------------------------------------------------------------------

void TListViewModbusMapping::ClearColumnMap()
{
    TListViewItem::ClearColumnMap();
    for (int field : {mmfNumber, mmfLocalRegister, mmfCount, mmfDirection, mmfRemoteRegister, mmfDeviceID,
                      mmfServerAddress, mmfServerPort, mmfResponseTimeout, mmfCommFailRegister})
        AddColumnField(0, field);
    // Layout 1 leaves out the server address and port, which are the same for each row of a serial
    // port's table. mmfCommand is in neither layout, though the text and compare methods still
    // answer for it.
    for (int field : {mmfNumber, mmfLocalRegister, mmfCount, mmfDirection, mmfRemoteRegister, mmfDeviceID,
                      mmfResponseTimeout, mmfCommFailRegister})
        AddColumnField(1, field);
}

// Gives the column captions; the column argument is not used. An unknown field gets an empty
// string. mmfCommand and mmfDirection share a caption because both come from the function code.
QString TListViewModbusMapping::GetFieldText(int fieldId, int) const
{
    switch (fieldId) {
    case mmfNumber:
        return QStringLiteral("#");
    case mmfLocalRegister:
        return QStringLiteral("Local Register");
    case mmfCount:
        return QStringLiteral("IO Count");
    case mmfCommand:
    case mmfDirection:
        return QStringLiteral("Function Code");
    case mmfRemoteRegister:
        return QStringLiteral("Destination Register");
    case mmfDeviceID:
        return QStringLiteral("Device Id");
    case mmfServerAddress:
        return QStringLiteral("Server IP Address");
    case mmfServerPort:
        return QStringLiteral("Server Port");
    case mmfResponseTimeout:
        return QStringLiteral("Response Timeout (ms)");
    case mmfCommFailRegister:
        return QStringLiteral("Comm Fail Register");
    default:
        return QString();
    }
}

void TListViewModbusMappingData::SetListMode()
{
    SetHeadingMode(false);
}

// Casts the bound object anew on each call and keeps no pointer. The result is null when the
// object is not a TCP mapping, so callers test it before use.
TModbusTCPMapping* TListViewModbusMappingData::Mapping() const
{
    return TModbusTCPMapping::AsModbusTCPMapping(GetBoundObject());
}

QString TListViewModbusMappingData::GetDataText(int listIndex, int fieldId) const
{
    const TModbusTCPMapping* mapping = Mapping();
    if (!mapping)
        return QString();
    switch (fieldId) {
    case mmfNumber:
        return QString::number(listIndex);
    case mmfLocalRegister:
        // The false here and the true for the fail register must match the flags in
        // DataDisplayProperties, or a cell's text and its error colour could come from different
        // lookups.
        return IORegisterCell(GetBoundObject(), mapping->GetRegLocal(), false).Text;
    case mmfCount:
        return QString::number(mapping->GetCount());
    case mmfCommand:
        return ModbusCommandNames().value(mapping->GetFunctionCode());
    case mmfDirection:
        // Function codes up to 3 read and higher ones write. The mapping dialog splits them the
        // same way with code / 4: code 3 gives 0 for Read, code 5 gives 1 for Write.
        return mapping->GetFunctionCode() <= 3 ? AppStrings().Read : AppStrings().Write;
    case mmfRemoteRegister:
        return QString::number(mapping->GetRegRemote());
    case mmfDeviceID:
        return QString::number(mapping->GetDeviceID());
    case mmfServerAddress:
        return mapping->GetServerIP() == LoopbackAddress ? AppStrings().LocalHost
                                                         : IPAddressToText(mapping->GetServerIP());
    case mmfServerPort:
        if (mapping->IsRS232Mapping())
            return AppStrings().RS232;
        if (mapping->IsRS485Mapping())
            return AppStrings().RS485;
        return QString::number(mapping->GetServerPort());
    case mmfResponseTimeout:
        return QString::number(mapping->GetResponseTimeout());
    case mmfCommFailRegister:
        return IORegisterCell(GetBoundObject(), mapping->GetRegCommFail(), true).Text;
    default:
        return QString();
    }
}

TDisplayProperties TListViewModbusMappingData::DataDisplayProperties(int, int fieldId,
                                                                     const TDisplayProperties& properties) const
{
    const TModbusTCPMapping* mapping = Mapping();
    if (!mapping)
        return properties;
    bool unknown = false;
    if (fieldId == mmfLocalRegister)
        unknown = IORegisterCell(GetBoundObject(), mapping->GetRegLocal(), false).Error;
    else if (fieldId == mmfCommFailRegister)
        unknown = IORegisterCell(GetBoundObject(), mapping->GetRegCommFail(), true).Error;
    return ErrorTextStyle(properties, unknown);
}

// Three-way compare for sorting. It uses the stored numbers, not the cell text, so 90 sorts before
// 100 and a port shown as RS232 sorts by its number 503. If either row has no mapping, or the
// field is not listed, as with mmfNumber, the rows compare equal.
int TListViewModbusMappingData::CompareByField(const TListViewItem* other, int fieldId) const
{
    const auto* row = dynamic_cast<const TListViewModbusMappingData*>(other);
    const TModbusTCPMapping* a = Mapping();
    const TModbusTCPMapping* b = row ? row->Mapping() : nullptr;
    if (!a || !b)
        return 0;
    const auto compare = [](qint64 x, qint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    switch (fieldId) {
    case mmfLocalRegister:
        return compare(a->GetRegLocal(), b->GetRegLocal());
    case mmfCount:
        return compare(a->GetCount(), b->GetCount());
    case mmfCommand:
    case mmfDirection:
        return compare(a->GetFunctionCode(), b->GetFunctionCode());
    case mmfRemoteRegister:
        return compare(a->GetRegRemote(), b->GetRegRemote());
    case mmfDeviceID:
        return compare(a->GetDeviceID(), b->GetDeviceID());
    case mmfServerAddress:
        return compare(a->GetServerIP(), b->GetServerIP());
    case mmfServerPort:
        return compare(a->GetServerPort(), b->GetServerPort());
    case mmfResponseTimeout:
        return compare(a->GetResponseTimeout(), b->GetResponseTimeout());
    case mmfCommFailRegister:
        return compare(a->GetRegCommFail(), b->GetRegCommFail());
    default:
        return 0;
    }
}

// Null fails under each filter, so callers may pass an unchecked cast result and use the mapping
// after a true answer. mfAll and unknown values fall to the default and let the mapping through.
bool ModbusMappingPassesFilter(const TModbusTCPMapping* mapping, int filter)
{
    if (!mapping)
        return false;
    switch (filter) {
    case mfNetwork:
        return !mapping->IsSerialMapping();
    case mfRS232:
        return mapping->IsRS232Mapping();
    case mfRS485:
        return mapping->IsRS485Mapping();
    default:
        return true;
    }
}

// ---- TFrame_ViewModbusTCPMappings ---------------------------------------------------------------------

TFrame_ViewModbusTCPMappings::TFrame_ViewModbusTCPMappings(QWidget* parent, TObjectBasic* list,
                                                           const TObjectArray& mappings)
    : TFrame_ViewTableManager(parent, list, mappings, QStringLiteral("Frame_ViewModbusTCPMappings"))
{
    // Adding goes by the filter: the serial ports' tables preset their gateway.
    disconnect(BitBtn_Add, &QPushButton::clicked, this, nullptr);
    // A null method drops every link from the signal to this frame, including any made by the base
    // constructor. It must come before the connects below, or these would be dropped too; without
    // it a base handler would run as well as this one.
    disconnect(pum_Add, &QAction::triggered, this, nullptr);
    connect(BitBtn_Add, &QPushButton::clicked, this, [this] { BitBtn_AddClick(); });
    connect(pum_Add, &QAction::triggered, this, [this] { BitBtn_AddClick(); });
}

TFrame_ViewModbusTCPMappings::TFrame_ViewModbusTCPMappings(QWidget* parent, TObjectBasic* list)
    : TFrame_ViewModbusTCPMappings(parent, list, TObjectArray())
{}

// Makes a filtered table ready for use; a null list gives a table without mapping rows. The
// mappings are picked in list order before the frame exists, because the constructor takes them as
// its bound objects.
TFrame_ViewModbusTCPMappings* TFrame_ViewModbusTCPMappings::CreateForList(QWidget* parent, TModbusTCPMappings* list,
                                                                          int filter)
{
    TObjectArray shown;
    if (list)
        for (int i = 0; i < list->GetCount(); ++i)
            if (ModbusMappingPassesFilter(list->GetMapping(i), filter))
                shown.append(list->GetMapping(i));
    auto* frame = new TFrame_ViewModbusTCPMappings(parent, list, shown);
    // Order matters: LoadView reads the filter to pick the column layout, and the frame attaches
    // to the model after its rows are built, so messages meet a loaded table.
    frame->SetMappingFilter(filter, true);
    frame->LoadView();
    frame->AttachToModel();
    return frame;
}

void TFrame_ViewModbusTCPMappings::SetMappingFilter(int filter, bool apply)
{
    if (apply)
        MappingFilter = filter;
}

void TFrame_ViewModbusTCPMappings::LoadView()
{
    // Null when the bound object is not a mapping list; Notify then ignores messages and
    // BitBtn_AddClick adds nothing.
    Mappings = dynamic_cast<TModbusTCPMappings*>(BoundObject);
    RebuildTable();
}

void TFrame_ViewModbusTCPMappings::RebuildTable()
{
    // The heading goes in before the data because it takes row 0 and sets the layout and column
    // count.
    ClearTable();
    AddHeading();
    AddObjectRowsToTable();
}

void TFrame_ViewModbusTCPMappings::AddHeading()
{
    const int layout = MappingFilter == mfRS232 || MappingFilter == mfRS485 ? 1 : 0;
    Frame_Table->Model()->RowOwner = this;
    Frame_Table->Model()->SetList(Mappings, false);
    Frame_Table->SetLayoutRow(layout);
    auto heading = TListViewItem::CreateWithIndex<TListViewModbusMapping>(this, Mappings, 0);
    // The layout must be set before ColumnCount is asked, since layout 0 has ten columns and
    // layout 1 has eight.
    heading->SetCurrentLayout(layout);
    Frame_Table->SetColumnCount(heading->ColumnCount());
    Frame_Table->AddRow(TListViewItemPtr(heading.release()), 0);
}

void TFrame_ViewModbusTCPMappings::AddObjectRowsToTable()
{
    // Goes through the bound objects picked by the filter, not through Mappings, so a filtered
    // table does not fill with the whole list. Objects that are not TCP mappings are skipped but
    // still use up their index.
    for (int i = 0; i < BoundObjects.size(); ++i)
        if (TModbusTCPMapping* mapping = TModbusTCPMapping::AsModbusTCPMapping(BoundObjects.at(i)))
            Frame_Table->AddRow(mapping->CreateListDataItem(this, i), -1);
}

void TFrame_ViewModbusTCPMappings::Notify(TObjectMessage message)
{
    if (!Mappings)
        return;
    if (message.Sender != Mappings) {
        // A value of one of the shown mappings: its row repaints.
        TFrame_ViewTableManager::Notify(message);
        return;
    }
    switch (message.Code) {
    case omItemAdded:
        // The filter test also rejects null, so mapping is valid in the body. A mapping outside
        // the filter gets no row.
        if (TModbusTCPMapping* mapping = TModbusTCPMapping::AsModbusTCPMapping(message.Item);
            ModbusMappingPassesFilter(mapping, MappingFilter))
            Frame_Table->AddRow(mapping->CreateListDataItem(this, -1), -1);
        break;
    case omItemChanged:
        if (TModbusTCPMapping* mapping = TModbusTCPMapping::AsModbusTCPMapping(message.Item);
            MappingFilter == mfNetwork && mapping && mapping->IsSerialMapping())
            Frame_Table->DeleteRowOfObject(mapping);
        break;
    case omItemDeleted:
        Frame_Table->DeleteRowOfObject(message.Item);
        break;
    default:
        return;
    }
    Frame_Table->Model()->RefreshAll();
    RefreshView();
}

// Serves both the button and the menu action. In a serial table the list is asked for a mapping of
// that port; under mfAll and mfNetwork the general add dialog runs.
void TFrame_ViewModbusTCPMappings::BitBtn_AddClick()
{
    // One command: a write that fails puts the project back and reads it
    // again (this page with it) before its one message.
    RunHandledCommand(Mappings, [this] {
        if (!Mappings)
            return;
        if (MappingFilter == mfRS232)
            Mappings->AddRS232Mapping(this);
        else if (MappingFilter == mfRS485)
            Mappings->AddRS485Mapping(this);
        else
            AddWithDialog();
    });
}

// ---- TFrame_ViewModbusTCP -----------------------------------------------------------------------------------

TFrame_ViewModbusTCP::TFrame_ViewModbusTCP(QWidget* parent, TObjectBasic* object)
    : TFrame_ViewModbusTCP(parent, object, TObjectArray())
{}

// Builds the controls, embeds the table and connects the handlers last, so that setting ranges and
// tabs here cannot start an edit. LoadView fills in the values later.
TFrame_ViewModbusTCP::TFrame_ViewModbusTCP(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
    : TFrame_View(parent, object, objects, QStringLiteral("Frame_ViewModbusTCP"))
{
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(this);
    Panel_Top = named(new QWidget(this), "Panel_Top");
    auto* top = new QHBoxLayout(Panel_Top);
    top->setContentsMargins(0, 0, 0, 0);
    CheckBox_ModbusMaster = named(new QCheckBox(QStringLiteral("Modbus Master"), Panel_Top), "CheckBox_ModbusMaster");
    CheckBox_ModbusSlave = named(new QCheckBox(QStringLiteral("Modbus Slave"), Panel_Top), "CheckBox_ModbusSlave");
    top->addWidget(CheckBox_ModbusMaster);
    top->addWidget(CheckBox_ModbusSlave);
    top->addStretch(1);
    layout->addWidget(Panel_Top);

    PageControl = named(new QTabWidget(this), "PageControl");
    // Made without a parent; addTab below hands the page over to the tab widget.
    TabSheet_ClientConfiguration = named(new QWidget, "TabSheet_ClientConfiguration");
    auto* client = new QVBoxLayout(TabSheet_ClientConfiguration);
    auto* scan = new QHBoxLayout;
    Label_ScanRate = named(new QLabel(QStringLiteral("Scan Rate"), TabSheet_ClientConfiguration), "Label_ScanRate");
    SpinEdit_ScanRate = named(new QSpinBox(TabSheet_ClientConfiguration), "SpinEdit_ScanRate");
    SpinEdit_ScanRate->setRange(1, 65535);
    Label_ScanRateLabel = named(new QLabel(QStringLiteral("ms"), TabSheet_ClientConfiguration), "Label_ScanRateLabel");
    scan->addWidget(Label_ScanRate);
    scan->addWidget(SpinEdit_ScanRate);
    scan->addWidget(Label_ScanRateLabel);
    scan->addStretch(1);
    client->addLayout(scan);
    GroupBox_ClientMappings = named(new QGroupBox(QStringLiteral("Client Mappings"), TabSheet_ClientConfiguration),
                                    "GroupBox_ClientMappings");
    auto* mappings = new QVBoxLayout(GroupBox_ClientMappings);
    ScrollBox_Mappings = named(new QScrollArea(GroupBox_ClientMappings), "ScrollBox_Mappings");
    ScrollBox_Mappings->setFrameShape(QFrame::NoFrame);
    ScrollBox_Mappings->setWidgetResizable(true);
    mappings->addWidget(ScrollBox_Mappings);
    client->addWidget(GroupBox_ClientMappings, 1);
    PageControl->addTab(TabSheet_ClientConfiguration, QStringLiteral("Client Configuration (Modbus Master)"));

    TabSheet_LocalServer = named(new QWidget, "TabSheet_LocalServer");
    auto* server = new QVBoxLayout(TabSheet_LocalServer);
    auto* id = new QHBoxLayout;
    Label_ServerDeviceID =
        named(new QLabel(QStringLiteral("Server Device ID"), TabSheet_LocalServer), "Label_ServerDeviceID");
    SpinEdit_ServerDeviceID = named(new QSpinBox(TabSheet_LocalServer), "SpinEdit_ServerDeviceID");
    // The upper limit of 255 is what lets SpinEdit_ServerDeviceIDExit narrow the value to quint8
    // without loss.
    SpinEdit_ServerDeviceID->setRange(1, 255);
    id->addWidget(Label_ServerDeviceID);
    id->addWidget(SpinEdit_ServerDeviceID);
    id->addStretch(1);
    server->addLayout(id);
    server->addStretch(1);
    PageControl->addTab(TabSheet_LocalServer, QStringLiteral("Local Server (Modbus Slave)"));
    PageControl->setCurrentIndex(0);
    layout->addWidget(PageControl, 1);
    // Keeps the check boxes at the top while neither tab shows.
    Panel_Filler = named(new QWidget(this), "Panel_Filler");
    Panel_Filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(Panel_Filler, 1);

    // The table needs a mapping list at construction. Without one the scroll box stays empty and
    // MappingsFrame stays null.
    if (TModbusTCP* settings = Settings(); settings && settings->GetMappings()) {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("Panel_Mappings"));
        auto* fill = new QVBoxLayout(holder);
        fill->setContentsMargins(0, 0, 0, 0);
        MappingsFrame = TFrame_ViewModbusTCPMappings::CreateForList(holder, settings->GetMappings(), mfAll);
        fill->addWidget(MappingsFrame);
        ScrollBox_Mappings->setWidget(holder);
    }

    // The clicked signal is not emitted by setChecked, so LoadView filling the boxes does not
    // start an edit.
    connect(CheckBox_ModbusMaster, &QCheckBox::clicked, this, [this] { CheckBox_ModbusMasterClick(); });
    connect(CheckBox_ModbusSlave, &QCheckBox::clicked, this, [this] { CheckBox_ModbusSlaveClick(); });
    // Enter or leaving the box commits.
    connect(SpinEdit_ScanRate, &QSpinBox::editingFinished, this, [this] { SpinEdit_ScanRateExit(); });
    connect(SpinEdit_ServerDeviceID, &QSpinBox::editingFinished, this, [this] { SpinEdit_ServerDeviceIDExit(); });
}

TModbusTCP* TFrame_ViewModbusTCP::Settings() const
{
    return TModbusTCP::AsModbusTCP(BoundObject);
}

// Puts the page into its parent's layout, making one without margins when the parent has none. The
// indexOf test keeps a second call from adding the page again.
void TFrame_ViewModbusTCP::PrepareShow()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (!parent->layout()) {
        auto* fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(this);
    } else if (parent->layout()->indexOf(this) < 0) {
        parent->layout()->addWidget(this);
    }
}

void TFrame_ViewModbusTCP::LoadView()
{
    TModbusTCP* settings = Settings();
    if (!settings)
        return;
    // The handlers return early while Updating is set, so loaded values are not written back as
    // edits. ShowTabs reads the check boxes and therefore follows the fill.
    RunUpdating([this, settings] {
        CheckBox_ModbusSlave->setChecked(settings->GetServerEnabled());
        SpinEdit_ServerDeviceID->setValue(settings->GetServerDeviceID());
        CheckBox_ModbusMaster->setChecked(settings->GetClientEnabled());
        SpinEdit_ScanRate->setValue(settings->GetScanRate());
    });
    ShowTabs(false);
}

void TFrame_ViewModbusTCP::Notify(TObjectMessage message)
{
    // Reloads for the page's own settings object; messages about single mappings are left to the
    // embedded table.
    if (message.Sender == BoundObject && (message.Code == omValueChanged || message.Code == omRefresh))
        LoadView();
}

void TFrame_ViewModbusTCP::ShowTabs(bool preferServer)
{
    const bool client = CheckBox_ModbusMaster->isChecked();
    const bool server = CheckBox_ModbusSlave->isChecked();
    // Tabs are hidden rather than removed, so indexOf still finds both pages and they keep their
    // order.
    PageControl->setTabVisible(PageControl->indexOf(TabSheet_ClientConfiguration), client);
    PageControl->setTabVisible(PageControl->indexOf(TabSheet_LocalServer), server);
    PageControl->setVisible(client || server);
    Panel_Filler->setVisible(!client && !server);
    QWidget* first = preferServer ? TabSheet_LocalServer : TabSheet_ClientConfiguration;
    QWidget* second = preferServer ? TabSheet_ClientConfiguration : TabSheet_LocalServer;
    const bool firstShown = preferServer ? server : client;
    const bool secondShown = preferServer ? client : server;
    // With preferServer set, the slave box clear and the master box ticked, firstShown is false
    // and secondShown true, so the client tab comes to the front.
    if (firstShown)
        PageControl->setCurrentWidget(first);
    else if (secondShown)
        PageControl->setCurrentWidget(second);
}

void TFrame_ViewModbusTCP::CheckBox_ModbusMasterClick()
{
    if (Updating)
        return;
    if (TModbusTCP* settings = Settings())
        RunProjectEdit([this, settings] {
            settings->ChangeClientEnabled(this, CheckBox_ModbusMaster->isChecked());
            return true;
        });
    ShowTabs(false);
}

void TFrame_ViewModbusTCP::CheckBox_ModbusSlaveClick()
{
    if (Updating)
        return;
    if (TModbusTCP* settings = Settings())
        RunProjectEdit([this, settings] {
            settings->ChangeServerEnabled(this, CheckBox_ModbusSlave->isChecked());
            return true;
        });
    // Comes after the edit: a reload caused by it would end in ShowTabs(false) and leave the
    // client tab in front when both are shown. This later call brings the server tab up.
    ShowTabs(true);
}

void TFrame_ViewModbusTCP::SpinEdit_ScanRateExit()
{
    if (Updating)
        return;
    // editingFinished comes with Enter and again when the box loses focus. Comparing with the
    // stored value keeps the second one from making another project edit.
    if (TModbusTCP* settings = Settings(); settings && settings->GetScanRate() != SpinEdit_ScanRate->value())
        RunProjectEdit([this, settings] {
            settings->ChangeScanRate(this, SpinEdit_ScanRate->value());
            return true;
        });
}

void TFrame_ViewModbusTCP::SpinEdit_ServerDeviceIDExit()
{
    if (Updating)
        return;
    if (TModbusTCP* settings = Settings();
        settings && settings->GetServerDeviceID() != SpinEdit_ServerDeviceID->value())
        RunProjectEdit([this, settings] {
            settings->ChangeServerDeviceID(this, quint8(SpinEdit_ServerDeviceID->value()));
            return true;
        });
}
