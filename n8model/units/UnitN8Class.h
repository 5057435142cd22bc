// The common base of every unit of the N8 family (N8, mesh N8M, and the N8B
// broadcast group): the unit type's data from the application settings (USB
// identification, the product name a connected unit must report, the
// configuration versions the type supports), the N8 answers to the unit
// base's questions about I/O and mappings (through the unit's I/O list and
// mapping container), broadcast groups, and bringing in a unit read from a
// connected module.
#pragma once

#include "project/units/UnitObject.h"
#include "project/units/V1IncomingDestination.h"

#include <QStringList>

class TIOs;
class TMappings2;
class TRBXDeviceDescriptionList;

class TUnitN8Class : public TUnit, public IV1IncomingDestination
{
public:
    ~TUnitN8Class() override;
    static TUnitN8Class* AsUnitN8Class(TObjectBasic* object) { return dynamic_cast<TUnitN8Class*>(object); }

    // ---- The unit type ----
    // The settings of the type's section (USB_DEV_VID, USB_DEV_PID,
    // USB_DEV_PIDs, DEVICE_INFO_Product_Name, ConfigVersionOptions,
    // ConfigVersionValues, ConfigVersionDefaultIndex). A bad version key
    // raises the combined "Application INI file error!" message.
    void LoadTypeCapabilities() override;
    const QString& GetUsbVendorID() const { return FUsbVendorID; }
    const QString& GetUsbProductID() const { return FUsbProductID; }
    const QStringList& GetUsbProductIDs() const { return FUsbProductIDs; }
    const QString& GetDeviceInfoProductName() const { return FDeviceInfoProductName; }
    const QStringList& GetConfigVersionOptions() const { return FConfigVersionOptions; }
    const QList<qint32>& GetConfigVersionValues() const { return FConfigVersionValues; }
    // The option selected at first, kept within the option list (the
    // setting may name any index).
    int GetConfigVersionDefaultIndex() const;
    int GetStoredConfigVersionDefaultIndex() const { return FConfigVersionDefaultIndex; }
    qint32 GetDefaultConfigVersion() const { return FDefaultConfigVersion; }
    TConfigVersionRec GetConfigVersion() const override { return FCurrentConfigVersion; }
    const QString& GetBroadcastGroupType() const { return FBroadcastGroupType; }

    // ---- Children ----
    TMappings2* GetMappings() const;
    TIOs* GetIOs() const;
    TRBXDeviceDescriptionList* GetRBXDevices() const;
    IUnitIORegisters* GetN8IORegisters() const override;
    IUnitMappingContainer* GetUnitMappingContainer() const override;

    // ---- Broadcast groups ----
    // After a unit was read from a module: its broadcast address names an
    // existing group, a new group, or (after asking) none. False stops the
    // load.
    bool CheckBroadcastGroup(TUnitN8Class* oldUnit);
    // A new group of the broadcast group type at the address, in the list.
    TUnitBase* CreateBroadcastGroup(int address);
    // A unit read from a connected module: a new project unit, or one that
    // takes this unit's place (which frees this unit: the caller takes the
    // new one from the unit list). `owner` is the window the load dialog
    // belongs to.
    bool LoadFromConnectedUnit(QObject* owner, bool asNewUnit);
    // The same as the main window's unit commands ask it of any unit.
    bool LoadFromUnit(bool newUnit) override;
    void LinkMappings();
    void UnlinkMappings();

    // ---- Answers of the N8 family ----
    bool ConfirmDelete() override;
    void ReleaseBroadcastMembers() override;
    void DeleteUnit() override;
    void RefreshLegacyWriteMappings() override;
    void BindToXML(TXMLBase* document, TXMLNode unitElement) override;
    void RefreshAddresses() override;
    void LoadFromDatabase(bool deep) override;
    void SaveToDatabase(bool deep) override;
    QString GetIODisplayName(const QString& ioText) const override;
    // A radio command to one of the unit's addresses names the legacy
    // incoming mapping of its sender, repeaters, (virtual) address and
    // legacy register: that mapping's register as GetIODisplayName shows
    // it; empty without one.
    QString DescribeIO(int command, int address, int outputNumber, int source,
                       const QList<int>& repeaters) const override;
    bool IsType240C() const override { return true; }
    bool SupportsBlockMappings() const override { return true; }
    bool HasNoOutputs() const override { return false; }
    bool IsReceiveOnly() const override { return false; }
    bool HasRadioAddress() const override { return true; }
    bool HasVirtualAddress() const override { return false; }
    bool HasPlainRadioAddress() const override { return false; }
    bool IONumbersFromOne() const override { return false; }
    bool HasUnitDetails() const override { return false; }
    bool UsesDriverLibrary() const override { return false; }
    void AddOutputInUse(const QString&) override {}
    void RemoveOutputInUse(const QString&) override {}
    bool IsOutputInUse(const QString&) const override { return false; }
    void MarkRegistersUsed(int firstRegister, int count) override;
    void MarkRegistersFree(int firstRegister, int count) override;
    void LoadUserConfigs() override;
    void MarkMappedOutputs() override;
    void ResolveMappingRefs() override;
    void ReplaceMappingUnit(TUnit* oldUnit, const QString& oldReference, const QString& newReference) override;
    void DeleteMappingsTo(TUnit* unit) override;
    bool HasMappingsTo(TUnit* unit) const override;
    bool HasMappingWithPath(const QString& destination, const QStringList& path) const override;
    QList<int> GetIncomingSourceAddresses() const override;
    // The first free register at or above `start` the I/O list offers in its
    // full list (`outputs`) or its second one; "1" without an I/O list,
    // "10001" without asking it.
    QString GetFreeIORegisterText(int start, bool useIOList, bool outputs) const;
    // What a sender's mapping to this unit takes next: the first free
    // register of the I/O list at or above `start` (from register 1).
    QString GetIONameByDirection(int start) const override;
    QString GetOutputName() const override;
    // A free register of the I/O list, on a unit that keeps legacy incoming
    // mappings (false for one without, such as the N8M).
    bool IsValidIORegister(qint32 reg) const override;
    // The legacy unit's mapping list holds a legacy write mapping to the
    // destination I/O along the path.
    bool IsValidMappingDestination(const QString& destination, const QString& ioText, int numberingFlag,
                                   const QStringList& path) const;

    // ---- IV1IncomingDestination ----
    void CreateIncomingMapping(TMappingV1InputRecord& record, qint32 imReg, const QString& legacyRegisterText,
                               QString& registerText, QString& virtualAddressText) override;
    bool DeleteIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) override;
    bool HasIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) const override;
    QString GetIncomingMappingText(const TMappingV1InputRecord& record,
                                   const QString& legacyRegisterText) const override;
    void LinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) override;
    void UnlinkIncomingMapping(const TMappingV1InputRecord& record, const QString& legacyRegisterText) override;

    // ---- Incoming mappings of legacy units ----
    // A legacy unit's mapping to this unit: the incoming mapping that
    // serves it is found by the mapping's record and its destination I/O
    // ("#" and the legacy register plus one, as the sending unit counts).
    // Deletes the serving incoming mapping; true when there was one.
    bool ContainsIncomingMapping(TMapping* mapping) override;
    // The Modbus register of the serving incoming mapping; empty without one.
    QString GetIncomingMappingText(TMapping* mapping) const override;
    // Finds or makes the serving incoming mapping with the Modbus register
    // `location` (decimal text); the mapping is pointed at the virtual
    // address and `destinationIO` takes "#" and the legacy register plus one.
    bool FindIncomingMapping(TMapping* mapping, const QString& location, QString& destinationIO) override;
    // The unit's I/O selector over all its registers, opened on `number`,
    // registers in use allowed: its modal result, and on OK the register
    // chosen (when one is) in `number`.
    int SelectSourceIO(QObject* owner, int kind, int& number) override;
    int SelectDestinationIO(QObject* owner, int kind, int& number) override;

protected:
    explicit TUnitN8Class(IObjectInterface* owner);
    // Set by each concrete class before the settings are read.
    QString FDefaultConfigVersionOptions;
    QString FDefaultConfigVersionValues;
    qint32 FDefaultConfigVersion = 256;
    TConfigVersionRec FCurrentConfigVersion{0, 257};
    QString FBroadcastGroupType;

private:
    QString FUsbVendorID;
    QString FUsbProductID;
    QStringList FUsbProductIDs;
    QString FDeviceInfoProductName;
    QStringList FConfigVersionOptions;
    QList<qint32> FConfigVersionValues;
    int FConfigVersionDefaultIndex = 0;
};
