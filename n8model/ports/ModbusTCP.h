// Modbus TCP of an N8-family unit: its local server (device id), its client
// (scan rate) and the client mappings, each moving a block of registers
// between the unit and a register block of a remote Modbus device at a
// server address and port. The serial ports' Modbus gateways are servers on
// the unit itself: 127.0.0.1 port 503 (RS-232) and 504 (RS-485).
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "n8model/core/ConfigRows.h"
#include "n8model/core/FieldBinding.h"

class TModbusTCPMappings;

constexpr quint32 LoopbackAddress = 0x7F000001; // 127.0.0.1
constexpr int RS232GatewayPort = 503;
constexpr int RS485GatewayPort = 504;

class TModbusTCPMapping : public TFieldElementsObject
{
public:
    explicit TModbusTCPMapping(IObjectInterface* owner = nullptr);
    static TModbusTCPMapping* AsModbusTCPMapping(TObjectBasic* object)
    {
        return dynamic_cast<TModbusTCPMapping*>(object);
    }

    qint32 GetRegLocal() const;
    qint32 GetCount() const;
    qint32 GetFunctionCode() const;
    qint32 GetRegRemote() const;
    qint32 GetDeviceID() const;
    quint32 GetServerIP() const;
    qint32 GetServerPort() const;
    qint32 GetResponseTimeout() const;
    qint32 GetRegCommFail() const;
    void SetRegLocal(qint32 value);
    void SetCount(qint32 value);
    void SetFunctionCode(qint32 value);
    void SetRegRemote(qint32 value);
    void SetDeviceID(qint32 value);
    void SetServerIP(quint32 value);
    void SetServerPort(qint32 value);
    void SetResponseTimeout(qint32 value);
    void SetRegCommFail(qint32 value);
    TIntRange GetRegLocalLimits() const;
    TIntRange GetCountLimits() const;
    TIntRange GetRegRemoteLimits() const;
    TIntRange GetDeviceIDLimits() const;
    TIntRange GetServerPortLimits() const;
    TIntRange GetResponseTimeoutLimits() const;
    TIntRange GetRegCommFailLimits() const;
    TIntRange GetFunctionCodeLimits() const;

    bool IsRS232Mapping() const;
    bool IsRS485Mapping() const;
    bool IsSerialMapping() const;

    // The dialog's values: checks them (EModbusTCPMapping with the
    // failure's message, EModbusAddressError for a remote register outside
    // the Modbus spaces; nothing is assigned then), takes them with the
    // command of the direction and space, saves and tells observers.
    void SetFromForm(IObjectInterface* sender, qint32 localRegister, qint32 failRegister, qint32 responseTimeout,
                     qint32 serverPort, quint32 serverAddress, qint32 deviceID, qint32 remoteRegister, int ioTypeSpace,
                     bool read, qint32 count);
    int EditModal(QObject* formOwner) override;

    // The row's nine cells, then the remote register's space restored from
    // the command (the file keeps it modulo 10000).
    void ReadConfiguration(TXMLBase* document, TXMLNode row, bool deep, TConfigVersion version) override;
    void WriteToConfiguration(TXMLBase* document, TXMLNode table, bool deep, TConfigVersion version,
                              TXMLNode& row) override;

private:
    TFieldInteger* FRegLocal;
    TFieldInteger* FCount;
    TFieldInteger* FFunctionCode;
    TFieldInteger* FRegRemote;
    TFieldInteger* FDeviceID;
    TFieldIPAddress* FServerIP;
    TFieldInteger* FServerPort;
    TFieldInteger* FResponseTimeout;
    TFieldInteger* FRegCommFail;
};

class TModbusTCPMappings : public TConfigTableList
{
public:
    static constexpr int MaxMappings = 100;
    static constexpr int ColumnCount = 9;

    explicit TModbusTCPMappings(IObjectInterface* owner = nullptr);

    TModbusTCPMapping* GetMapping(int index) const;
    int GetColumnCount() const { return ColumnCount; }
    QList<TModbusTCPMapping*> GetRS232Mappings() const;
    QList<TModbusTCPMapping*> GetRS485Mappings() const;
    QList<TModbusTCPMapping*> GetNetworkMappings() const;

    // EModbusTCPLimit when the list holds 100 mappings.
    void CheckCanAdd() override;
    // A new mapping from the dialog's values (SetFromForm; the mapping is
    // dropped when that raises), stored as a new "tr", 1525.
    TModbusTCPMapping* AddMapping(IObjectInterface* sender, qint32 localRegister, qint32 failRegister,
                                  qint32 responseTimeout, qint32 serverPort, quint32 serverAddress, qint32 deviceID,
                                  qint32 remoteRegister, int ioTypeSpace, bool read, qint32 count);
    // The mapping dialog for a new mapping to a serial port's gateway.
    int AddRS232Mapping(QObject* formOwner);
    int AddRS485Mapping(QObject* formOwner);

    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;
    void WarnSkippedRows();

private:
    int AddGatewayMapping(QObject* formOwner, int port);
};

class TModbusTCP : public TObjectBase
{
public:
    explicit TModbusTCP(IObjectInterface* ownerUnit = nullptr);
    ~TModbusTCP() override;
    static TModbusTCP* AsModbusTCP(TObjectBasic* object) { return dynamic_cast<TModbusTCP*>(object); }

    bool GetServerEnabled() const;
    quint8 GetServerDeviceID() const;
    bool GetClientEnabled() const;
    qint32 GetScanRate() const;
    bool GetCommsFailReset() const { return FCommsFailReset; }
    qint32 GetCommsFailTimeOut() const { return FCommsFailTimeOut; }
    void SetServerEnabled(bool value);
    void SetServerDeviceID(quint8 value);
    void SetClientEnabled(bool value);
    void SetScanRate(qint32 value);
    void SetCommsFailReset(bool value) { FCommsFailReset = value; }
    void SetCommsFailTimeOut(qint32 value) { FCommsFailTimeOut = value; }
    TModbusTCPMappings* GetMappings() const { return FMappings.get(); }

    // From the settings view: assign, save (project file too), 1125 to all
    // but the view.
    void ChangeServerEnabled(IObjectInterface* view, bool value);
    void ChangeServerDeviceID(IObjectInterface* view, quint8 value);
    void ChangeClientEnabled(IObjectInterface* view, bool value);
    void ChangeScanRate(IObjectInterface* view, qint32 value);
    void ChangeCommsFailReset(IObjectInterface* view, bool value);
    void ChangeCommsFailTimeOut(IObjectInterface* view, qint32 value);

    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void BindDatabaseNode(TXMLBase* document, TXMLNode node) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version) override;
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

private:
    void Changed(IObjectInterface* view);

    TFieldBoolean* FServer;
    TFieldByte* FServerDeviceID;
    TFieldBoolean* FClient;
    TFieldInteger* FScanRate;
    bool FCommsFailReset = false;
    qint32 FCommsFailTimeOut = 1000;
    std::unique_ptr<TModbusTCPMappings> FMappings;
};

// The N8 classes of the family.
using TModbusTCPN8 = TModbusTCP;
using TModbusTCPMappingsN8 = TModbusTCPMappings;
using TModbusTCPMappingN8 = TModbusTCPMapping;
