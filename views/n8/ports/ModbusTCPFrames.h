// The Modbus TCP page of an N8 unit and the table of its client mappings.
//
// The page shows the server (slave) and client (master) settings on two
// tabs, each visible while its check box is ticked, and embeds the table of
// all client mappings. The table follows its list; with a filter it shows
// only the mappings to network servers, or only those of one serial port's
// local gateway (127.0.0.1 port 503 or 504), which the serial port pages
// embed.
#pragma once

#include "views/frames/FrameView.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/ListViewItemObject.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TModbusTCP;
class TModbusTCPMapping;
class TModbusTCPMappings;

// Which mappings a table shows.
enum TModbusMappingFilter : int
{
    mfAll = 0,
    mfNetwork = 1, // neither local serial gateway
    mfRS232 = 2,   // 127.0.0.1 port 503
    mfRS485 = 3,   // 127.0.0.1 port 504
};

// The column fields of the mapping rows.
enum TModbusMappingField : int
{
    mmfNumber = 0,
    mmfLocalRegister = 1,
    mmfCount = 2,
    mmfCommand = 3,
    mmfDirection = 4,
    mmfRemoteRegister = 6,
    mmfDeviceID = 7,
    mmfServerAddress = 8,
    mmfServerPort = 9,
    mmfResponseTimeout = 10,
    mmfCommFailRegister = 11,
};

// The heading row: layout 0 for the full tables, layout 1 (no server
// address and port) for the serial ports' tables.
class TListViewModbusMapping : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    void ClearColumnMap() override;
    QString GetFieldText(int fieldId, int column) const override;
};

// A mapping's row.
class TListViewModbusMappingData : public TListViewModbusMapping
{
public:
    using TListViewModbusMapping::TListViewModbusMapping;
    void SetListMode() override;
    QString GetDataText(int listIndex, int fieldId) const override;
    TDisplayProperties DataDisplayProperties(int listIndex, int fieldId,
                                             const TDisplayProperties& properties) const override;
    int CompareByField(const TListViewItem* other, int fieldId) const override;

    TModbusTCPMapping* Mapping() const;
};

// Whether the mapping belongs in a table of the filter.
bool ModbusMappingPassesFilter(const TModbusTCPMapping* mapping, int filter);
class TFrame_ViewModbusTCPMappings : public TFrame_ViewTableManager
{
    Q_OBJECT
public:
    // CreateForObjects: the list and its mappings (already filtered by the
    // maker).
    TFrame_ViewModbusTCPMappings(QWidget* parent, TObjectBasic* list, const TObjectArray& mappings);
    TFrame_ViewModbusTCPMappings(QWidget* parent, TObjectBasic* list);

    // The list's table with the filter, loaded and following the list (the
    // list's CreateListFrame, CreateNetworkListFrame, CreateRS232ListFrame
    // and CreateRS485ListFrame).
    static TFrame_ViewModbusTCPMappings* CreateForList(QWidget* parent, TModbusTCPMappings* list, int filter);

    int MappingFilter = mfAll;
    TModbusTCPMappings* Mappings = nullptr;

    // Sets the filter only when `apply` is set.
    void SetMappingFilter(int filter, bool apply);
    void LoadView() override;
    void RebuildTable() override;
    void AddHeading() override;
    void AddObjectRowsToTable() override;
    void Notify(TObjectMessage message) override;
    void BitBtn_AddClick();
};

class TFrame_ViewModbusTCP : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewModbusTCP(QWidget* parent, TObjectBasic* object);
    TFrame_ViewModbusTCP(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QWidget* Panel_Top = nullptr;
    QCheckBox* CheckBox_ModbusMaster = nullptr;
    QCheckBox* CheckBox_ModbusSlave = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet_ClientConfiguration = nullptr;
    QLabel* Label_ScanRate = nullptr;
    QSpinBox* SpinEdit_ScanRate = nullptr;
    QLabel* Label_ScanRateLabel = nullptr;
    QGroupBox* GroupBox_ClientMappings = nullptr;
    QScrollArea* ScrollBox_Mappings = nullptr;
    QWidget* TabSheet_LocalServer = nullptr;
    QLabel* Label_ServerDeviceID = nullptr;
    QSpinBox* SpinEdit_ServerDeviceID = nullptr;
    QWidget* Panel_Filler = nullptr;
    // The embedded table of all mappings; nil without a mapping list.
    TFrame_ViewModbusTCPMappings* MappingsFrame = nullptr;

    void PrepareShow() override;
    void LoadView() override;
    void Notify(TObjectMessage message) override;
    void CheckBox_ModbusMasterClick();
    void CheckBox_ModbusSlaveClick();
    void SpinEdit_ScanRateExit();
    void SpinEdit_ServerDeviceIDExit();

private:
    TModbusTCP* Settings() const;
    // Each tab shows while its check box is ticked; the preferred one
    // becomes active when shown, else the other, else none.
    void ShowTabs(bool preferServer);
};
