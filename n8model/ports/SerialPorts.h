// The two serial ports of an N8-family unit (RS-232 "ttyS0", RS-485
// "ttyS1"): line settings and, by operating mode, the settings of the Modbus
// gateway (mode 1, reached by the unit's Modbus TCP client at 127.0.0.1
// port 503 or 504) or of the expansion I/O protocol (mode 2). Both settings
// objects always exist; the mode decides which one travels to the unit.
#pragma once

#include "foundation/objects/ObjectListBase.h"

#include <QStringList>

class TModbusTCP;

// Notification codes of the ports.
constexpr int omSerialDataRateChanged = 1225;
constexpr int omSerialModeChanged = 1227;
constexpr int omSerialFormatChanged = 1228;
constexpr int omSerialFlowControlChanged = 1229;

// The option lists; a setting stores the index into its list.
const QStringList& SerialOperatingModes();
const QStringList& SerialDataRates();
const QStringList& SerialDataFormats();
const QStringList& SerialFlowControls();

// The Modbus-side settings of a port.
class TSerialModbus : public TObjectBase
{
public:
    explicit TSerialModbus(IObjectInterface* owner);

    qint32 GetRequestPause() const;
    qint32 GetConnectionsMax() const;
    qint32 GetResponseWait() const;
    qint32 GetMaximumTries() const;
    qint32 GetConnectionTimeout() const;
    void SetRequestPause(qint32 value);
    void SetConnectionsMax(qint32 value);
    void SetResponseWait(qint32 value);
    void SetMaximumTries(qint32 value);
    TIntRange GetConnectionsMaxLimits() const;
    TIntRange GetConnectionTimeoutLimits() const;
    TIntRange GetRequestPauseLimits() const;
    TIntRange GetResponseWaitLimits() const;
    TIntRange GetMaximumTriesLimits() const;

    // From the views: assign, save (project file too), 1125 to all but the view.
    virtual void ChangePortNumber(IObjectInterface* view, qint32 value);
    virtual void ChangeConnectionTimeout(IObjectInterface* view, qint32 value);
    void ChangeConnectionsMax(IObjectInterface* view, qint32 value);
    void ChangeMaximumTries(IObjectInterface* view, qint32 value);
    void ChangeRequestPause(IObjectInterface* view, qint32 value);
    void ChangeResponseWait(IObjectInterface* view, qint32 value);

    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // Finds or adds its group "modbus" below the port's group and writes its
    // items there.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

protected:
    TFieldInteger* AddSetting(const QString& name, const QString& item, qint32 minimum, qint32 maximum,
                              qint32 defaultValue, bool inList = true);
    void Changed(IObjectInterface* view);
    TFieldInteger* ConnectionTimeoutField() const { return FConnectionTimeout; }
    TFieldInteger* ConnectionsMaxField() const { return FConnectionsMax; }
    // Made by the subclasses, appended to the list last.
    TFieldInteger* FConnectionTimeout = nullptr;

private:
    TFieldInteger* FRequestPause;
    TFieldInteger* FConnectionsMax;
    TFieldInteger* FResponseWait;
    TFieldInteger* FMaximumTries;
};

// Settings of a gateway with a port number (which stays in the view).
class TSerialModbusTCPBase : public TSerialModbus
{
public:
    explicit TSerialModbusTCPBase(IObjectInterface* owner);
    qint32 GetPortNumber() const;
    TIntRange GetPortNumberLimits() const;

protected:
    TFieldInteger* FPortNumber;
};

// The Modbus gateway settings (mode 1).
class TSerialModbusTCP : public TSerialModbusTCPBase
{
public:
    explicit TSerialModbusTCP(IObjectInterface* owner);
    void ChangePortNumber(IObjectInterface* view, qint32 value) override;
    void ChangeConnectionTimeout(IObjectInterface* view, qint32 value) override;
};

// The expansion I/O protocol settings (mode 2).
class TSerialModbusProprietary : public TSerialModbusTCPBase
{
public:
    explicit TSerialModbusProprietary(IObjectInterface* owner);
    static TSerialModbusProprietary* AsSerialModbusProprietary(TObjectBasic* object)
    {
        return dynamic_cast<TSerialModbusProprietary*>(object);
    }
    qint32 GetConnectionsPollMax() const;
    TIntRange GetConnectionsPollMaxLimits() const;
    void ChangeConnectionsPollMax(IObjectInterface* view, qint32 value);
    // The RS-232 port polls one module unless told otherwise.
    void SetConnectionsPollMaxDefault(qint32 value);

private:
    TFieldInteger* FConnectionsPollMax;
};

class TSerial : public TObjectBase
{
public:
    // The unit is a plain reference: the port has no owner in the object
    // framework.
    TSerial(TObjectBasic* unit, const QString& group, qint32 defaultMode);
    ~TSerial() override;

    TObjectBasic* GetUnit() const { return FUnit; }
    TModbusTCP* GetModbusTCP() const { return FModbusTCP; }
    void SetModbusTCP(TModbusTCP* modbus) { FModbusTCP = modbus; }
    TSerialModbusTCP* GetModbusSettings() const { return FModbus.get(); }
    TSerialModbusProprietary* GetExpansionSettings() const { return FExpansion.get(); }

    qint32 GetOperatingMode() const;
    qint32 GetBaudRate() const;
    qint32 GetDataFormat() const;
    qint32 GetFlowControl() const;
    void ChangeBaudRate(IObjectInterface* view, qint32 index);
    void ChangeOperatingMode(IObjectInterface* view, qint32 index);
    void ChangeDataFormat(IObjectInterface* view, qint32 index);
    void ChangeFlowControl(IObjectInterface* view, qint32 index);

    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    // The port's items by name, then those of the settings of its mode.
    void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version) override;
    // Finds or adds group "serial" and the port's group below the node,
    // writes the line settings and then those of the mode's settings.
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

private:
    void Change(IObjectInterface* view, TFieldInteger* field, qint32 value, int code);

    TObjectBasic* FUnit;
    TModbusTCP* FModbusTCP = nullptr;
    TFieldInteger* FOperatingMode;
    TFieldInteger* FBaudRate;
    TFieldInteger* FDataFormat;
    TFieldInteger* FFlowControl;
    std::unique_ptr<TSerialModbusTCP> FModbus;
    std::unique_ptr<TSerialModbusProprietary> FExpansion;
};

// The RS-232 port: mode "None"; it polls one expansion module.
class TRS232 : public TSerial
{
public:
    explicit TRS232(TObjectBasic* unit);
};

// The RS-485 port: mode "KAVRO I/O".
class TRS485 : public TSerial
{
public:
    explicit TRS485(TObjectBasic* unit);
};
