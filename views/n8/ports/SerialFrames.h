// The pages of an N8 unit's serial ports (RS-232 and RS-485): the operating
// mode and line settings, and below them the settings of the protocol the
// mode selects: the Modbus RTU/TCP gateway ("Modbus TCP/RTU", with the
// table of the client mappings that reach the port through its gateway) or
// the expansion I/O protocol ("Expansion I/O"). Every edit goes straight
// into the model.
#pragma once

#include "views/frames/FrameView.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class TFrame_ViewModbusTCPMappings;
class TSerial;
class TSerialModbus;
class TSerialModbusProprietary;
class TSerialModbusTCP;

// A settings row: label, spin edit and unit label.
struct TSerialSettingRow
{
    QLabel* Label = nullptr;
    QSpinBox* SpinEdit = nullptr;
    QLabel* UnitLabel = nullptr;
    void SetVisible(bool visible) const;
};

class TFrame_ViewSerialModbusTCPBase : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewSerialModbusTCPBase(QWidget* parent, TObjectBasic* object, const QString& componentName);

    // The spin edit's range from the model's limits; enabled only when
    // there is more than one value.
    static void SetLimits(QSpinBox* edit, const TIntRange& limits);

protected:
    TSerialSettingRow AddRow(QGridLayout* grid, const QString& caption, const QString& unit, const char* name);
    // The edit commits when it is left and on Enter (`onEnter`), or when it
    // is entered and left.
    void CommitOn(QSpinBox* edit, bool onEnter, std::function<void(qint32)> commit);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QHash<QObject*, std::function<void()>> FFocusCommits;
};

// The gateway settings ("Modbus TCP/RTU").
class TFrame_ViewSerialModbusTCP : public TFrame_ViewSerialModbusTCPBase
{
    Q_OBJECT
public:
    TFrame_ViewSerialModbusTCP(QWidget* parent, TObjectBasic* object);
    TFrame_ViewSerialModbusTCP(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QGroupBox* GroupBox_ModbusTCP = nullptr;
    TSerialSettingRow ConnectionsMax;
    TSerialSettingRow ConnectionTimeout;
    TSerialSettingRow RequestPause;
    TSerialSettingRow ResponseWait;
    TSerialSettingRow MaximumTries;
    // Never shown: the gateways listen on fixed ports.
    TSerialSettingRow PortNumber;

    void LoadView() override;
    void Notify(TObjectMessage message) override;

private:
    TSerialModbusTCP* Settings() const;
};

// The expansion I/O settings ("Expansion I/O").
class TFrame_ViewSerialModbusTCPKavro : public TFrame_ViewSerialModbusTCPBase
{
    Q_OBJECT
public:
    TFrame_ViewSerialModbusTCPKavro(QWidget* parent, TObjectBasic* object);
    TFrame_ViewSerialModbusTCPKavro(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);

    QGroupBox* GroupBox_Expansion = nullptr;
    TSerialSettingRow ConnectionsMax;
    TSerialSettingRow RequestPause;
    TSerialSettingRow ResponseWait;
    TSerialSettingRow MaximumTries;
    TSerialSettingRow ModulesToPoll;
    QCheckBox* CheckBox_Advanced = nullptr;
    TSerialModbusProprietary* SerialModbusProprietary = nullptr;

    void LoadView() override;
    void Notify(TObjectMessage message) override;
    // The four advanced settings show exactly while "Advanced" is ticked.
    void ApplyAdvanced();
};

class TFrame_ViewSerial : public TFrame_View
{
    Q_OBJECT
public:
    TFrame_ViewSerial(QWidget* parent, TObjectBasic* object);
    TFrame_ViewSerial(QWidget* parent, TObjectBasic* object, const TObjectArray& objects);
    ~TFrame_ViewSerial() override;

    // The page scrolls when the navigator's pane is smaller than it.
    QScrollArea* ScrollBox_Page = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget* TabSheet_Serial = nullptr;
    QWidget* TabSheet_Mappings = nullptr;
    QWidget* Panel_Top = nullptr;
    QComboBox* ComboBox_OperatingMode = nullptr;
    QComboBox* ComboBox_BaudRate = nullptr;
    QComboBox* ComboBox_DataFormat = nullptr;
    QComboBox* ComboBox_FlowControl = nullptr;
    QWidget* Panel_Protocol = nullptr;
    TFrame_ViewSerialModbusTCP* Frame_ModbusTCP = nullptr;
    TFrame_ViewSerialModbusTCPKavro* Frame_Expansion = nullptr;
    // The client mappings through this port's gateway, shown with the
    // gateway settings.
    TFrame_ViewModbusTCPMappings* Frame_Mappings = nullptr;

    void PrepareShow() override;
    void LoadView() override;
    void Notify(TObjectMessage message) override;
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override;
    void AttachToModel() override;
    // With operating mode m: the protocol panel and the line settings for
    // m > 0, the gateway frame for 1, the expansion frame for 2.
    void ApplyModeRule();

protected:
    // The filter of the port's gateway mappings (2 RS-232, 3 RS-485).
    virtual int MappingFilter() const = 0;

    // The port's unit's project (a port is not owned by its unit).
    TProject* EditedProject() const override;

private:
    TSerial* Port() const;
    void ReloadList(QComboBox* combo, qint32 value);
};

class TFrame_ViewRS232 : public TFrame_ViewSerial
{
    Q_OBJECT
public:
    using TFrame_ViewSerial::TFrame_ViewSerial;

protected:
    int MappingFilter() const override;
};

class TFrame_ViewRS485 : public TFrame_ViewSerial
{
    Q_OBJECT
public:
    using TFrame_ViewSerial::TFrame_ViewSerial;

protected:
    int MappingFilter() const override;
};
