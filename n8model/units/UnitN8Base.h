// What the N8 and the N8M unit share: the identification and configuration
// fields, the child objects every such unit owns (I/O list, mapping
// container, serial ports, network interfaces, Modbus TCP, sensitivity and
// fail-safe blocks, thermocouple settings, RBX device descriptions), the
// reset to defaults, and the unit configuration file as it is written and
// read.
#pragma once

#include "foundation/services/Seam.h"
#include "n8model/units/UnitN8Class.h"
#include "n8model/units/XMLConfig.h"

#include <QDateTime>

#include <functional>
#include <memory>

class IN8TransferUnit;
class TModbusTCP;
class TN8TransferLink;
struct TN8DeviceInfoRec;
class TNetwork;
class TRS232;
class TRS485;
class TSensitivityBlocks;
class TThermoCoupleDevice;
class TUpdateFailures;
class TIPAddressInformation;

// The clock that stamps a written configuration (tests install their own).
TSeam<std::function<QDateTime()>>& N8ClockSeam();

class TUnitN8Base : public TUnitN8Class
{
public:
    static constexpr int ResetTimeSeconds = 90;

    ~TUnitN8Base() override;
    static TUnitN8Base* AsUnitN8Base(TObjectBasic* object) { return dynamic_cast<TUnitN8Base*>(object); }

    // The identification fields a write must carry; nothing here.
    virtual void FillIdentification(TConfigVersionRec version);
    int GetResetTime() const { return ResetTimeSeconds; }

    // ---- Fields ----
    QString GetUsername() const;
    QString GetPassword() const;
    QString GetLocale() const;
    QString GetConfigType() const;
    QString GetProductName() const;
    qint32 GetConfigVerMajor() const;
    qint32 GetConfigVerMinor() const;
    qint32 GetRadioHopSet() const;
    QString GetConfigVersionStamp() const;
    TFieldString* FieldOf(const QString& name) const;

    // ---- Children ----
    TThermoCoupleDevice* GetThermocouple() const { return FThermocouple.get(); }
    TModbusTCP* GetModbusTCP() const { return FModbusTCP.get(); }
    TRS232* GetRS232() const { return FRS232.get(); }
    TRS485* GetRS485() const { return FRS485.get(); }
    TSensitivityBlocks* GetSensitivityBlocks() const { return FSensitivityBlocks.get(); }
    TUpdateFailures* GetUpdateFailures() const { return FUpdateFailures.get(); }
    TNetwork* GetEthernet() const { return FEthernet.get(); }
    TNetwork* GetRadioNetwork() const { return FRadio.get(); }
    TIPAddressInformation* GetNetworks() const;

    // The kind and index of an output register for the diagnostics window;
    // false for a register in no output area of the register map.
    bool GetIOWriteTarget(qint32 reg, QString& kind, int& index) const;

    // ---- Telnet windows ----
    // The "Connect to Unit" dialog over a new connection and, when it ends
    // with OK, the "IO Diagnostics" window over the same connection, which
    // is closed afterwards.
    void OpenTelnetSession() override;
    // The terminal (comms monitor) window: it connects while it loads and is
    // shown only when that ended with OK; the monitor reports a failed
    // connection. The modal result.
    int ShowTerminal() override;
    int ShowCommsMonitor() override;

    // ---- Transfer to and from a connected unit ----
    // What the N8 transfer calls (the unit owns it).
    IN8TransferUnit* GetTransferUnit() const;
    // Before a configuration read from a device or a file replaces this
    // unit's: mrOk goes on. Here the unit base's confirmation.
    using TUnitBase::ConfirmConfigurationLoad;
    virtual int ConfirmConfigurationLoad(const TN8DeviceInfoRec& record);
    // The connection history's passwords.
    IConnectionPasswords* GetConnectionPasswords() const override;
    // A new unit of this class for a configuration read from a module that
    // is to take this unit's place: it has this unit's type, name, address
    // and address list (loaded for this unit's ID, which it does not keep),
    // so that it compares with this unit whatever the module says of its
    // address.
    std::unique_ptr<TUnitBase> CreateCopy(IObjectInterface* owner) const override;

    // ---- Configuration file ----
    std::unique_ptr<TUnitConfigDocument> CreateConfigDocument(QObject* owner) const override;
    std::unique_ptr<IUnitNetworkInformation> CreateNetworkInformation() override;
    std::unique_ptr<IUnitLoadForm> CreateLoadForm(QObject* owner) override;
    std::unique_ptr<IUnitLoadForm> CreateProgramForm(QObject* owner) override;
    // The N8 register areas.
    TIORestrictionBuilder GetIOGridRestrictions() const override;
    TIORestrictionBuilder GetWriteRestrictions() const override;
    TIORestrictionBuilder GetReadRestrictions() const override;
    TIORestrictionBuilder GetSensitivityBlockRestrictions() const override;
    TIORestrictionBuilder GetUpdateFailureRestrictions() const override;
    TIORestrictionBuilder GetAuxRestrictions() const override;
    // The root group of the document: the existing one (EUnitXMLConfigReadError
    // for another kind of file), or a new one for an empty document.
    bool ReadConfigurationXML(TXMLBase* document, TXMLNode& root) override;
    void BuildConfigurationXML(TXMLBase* document, TXMLNode root, bool deep, TConfigVersionRec version) override;
    // One pass over the document; a document that fails part-way leaves this
    // unit as it was (its fields, tables, name and address put back), and
    // the warnings of a read show only once it has succeeded.
    void ReadConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version) override;
    // EMappingsNames above version 256; the disabled-mappings question up
    // to it (Cancel raises EUserAbort).
    void CheckMappingsForVersion(TConfigVersionRec version) override;

    // ---- Project tree ----
    // The unit's model nodes, then the Ethernet interface, both serial
    // ports, Modbus TCP, the I/O list (the RBX devices below it), the
    // fail-safe blocks and the sensitivity blocks.
    void AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node) override;

    // ---- Reset ----
    void DoResetToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void DoResetConfigToDefaults(bool saveFile, IObjectInterface* skipObserver) override;
    void ResetSensitivityBlocks() override;

    // ---- Project XML ----
    void BindToXML(TXMLBase* document, TXMLNode unitElement) override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    void CreateChildObjects() override;

protected:
    explicit TUnitN8Base(IObjectInterface* owner);
    // The mapping container's and the sensitivity blocks' group.
    virtual QString ProtocolGroupName() const = 0;
    // The fields of the class placed before the common ones (N8: unit
    // address, broadcast address, transmission counts).
    virtual void AddLeadingFields() {}
    virtual void CreateUnitChildren() = 0;
    // The unit's address text follows its UnitAddress field (units that
    // have one).
    virtual void SyncAddressFromField() {}
    // Before a read: the UnitAddress field holds the unit's address (its
    // default when the unit has none), so a document without the item
    // leaves the address as it was.
    virtual void SyncFieldFromAddress() {}

    void MakeStandardChildren(bool mesh);
    void ResetChildren(bool all, IObjectInterface* skipObserver);
    void SaveChildren(bool deep);
    void LoadChildren(bool deep);

    TFieldString* FUsername = nullptr;
    TFieldString* FPassword = nullptr;
    TFieldString* FOwner = nullptr;
    TFieldString* FContact = nullptr;
    TFieldString* FDescription = nullptr;
    TFieldString* FLocation = nullptr;
    TFieldString* FConfigType = nullptr;
    TFieldString* FProductName = nullptr;
    TFieldString* FLocale = nullptr;
    TFieldInteger* FConfigVerMajor = nullptr;
    TFieldInteger* FConfigVerMinor = nullptr;
    TFieldInteger* FRadioHopSet = nullptr;

    std::unique_ptr<TThermoCoupleDevice> FThermocouple;
    std::unique_ptr<TModbusTCP> FModbusTCP;
    std::unique_ptr<TRS232> FRS232;
    std::unique_ptr<TRS485> FRS485;
    std::unique_ptr<TSensitivityBlocks> FSensitivityBlocks;
    std::unique_ptr<TUpdateFailures> FUpdateFailures;
    std::unique_ptr<TNetwork> FRadio;
    std::unique_ptr<TNetwork> FEthernet;

private:
    struct TTablesSetAside;
    void ReadInto(TXMLBase* document, TXMLNode root, bool deep, TConfigVersion version, TTablesSetAside& aside);
    std::unique_ptr<TN8TransferLink> FTransferLink;
    // The lists a read fills from the document's tables.
    QList<TObjectListBase*> TableLists() const;
    // Takes every table's rows out into `aside` (with the register use of
    // the mappings among them).
    void EmptyTables(TTablesSetAside& aside);
    // Frees the rows read since and puts the rows of `aside` back.
    void RestoreTables(TTablesSetAside& aside);
    QList<TObjectBase*> ChildrenInWriteOrder() const;
};
