// The project unit: one row of the project's Units table, the capabilities
// of its unit type from the application settings, its address list, legacy
// I/O list and mapping list, and the rules of its addresses (address
// classes, secondary addresses, hosts of serial units, range checks).
//
// Every legacy model class derives from TUnit, and so do the N8 classes; a
// unit whose data lives in the project XML (an N8 unit) keeps the unit-base
// behaviour of the operations both classes have.
//
// A unit comes to life in two steps: the model factory constructs the object
// of the class for its type (a class sets capabilities of its own in its
// constructor), then calls Create, which makes it a new unit (row appended,
// addresses chosen, I/O and mappings created) or loads it from its row. A
// class that must act after TUnit's part overrides Create and calls it first.
//
// Unit addresses: 1..95 radio addresses, 96..127 virtual addresses of serial
// units hosted by a radio unit (named in PARENT_UNIT_ID). A unit without
// outputs carries a secondary address, its output offset div 8 (0..31); its
// 16-bit address word, address + secondary address × 256, keys its binary
// configuration records.
#pragma once

#include "foundation/core/Exceptions.h"
#include "project/images/UserConfigObject.h"
#include "project/units/UnitBaseObject.h"
#include "project/units/UnitHooks.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <bitset>
#include <functional>
#include <memory>

class IDestinationField;
class IPickerEdit;
class IUnitDetailListView;
class IUnitDriver;
class TMapping;
class TUnitDetail;
struct TUnitsRecord;

// Raised without a message when the creation of a unit fails.
TARVIX_DECLARE_EXCEPTION(EUnitException, Exception)
// Raised with the messages of the secondary-address checks.
TARVIX_DECLARE_EXCEPTION(EOutputOffsetError, Exception)

// The capabilities of a unit type, keys of the type's settings section.
struct TUnitTypeCapabilities
{
    int Num_Din = 0;
    int Num_Din_Inv = 0;
    int Num_Dot = 0;
    int Num_Dio = 0;
    int Num_Ain = 0;
    int Num_Aot = 0;
    bool AinDebounce = false;
    bool DinDebounce = false;
    int Num_Pin = 0;
    int Num_Pot = 0;
    bool Pin_Sensitivities = false;
    int Fast_Pins = 0;
    bool Shaft_Encoder = false;
    bool Pots_Always_Enabled = false;
    QString Batt_Volts;
    bool Batt_COS = false;
    QString Solar;
    bool Solar_COS = false;
    QString Batt_Low;
    QString Mains;
    int NumbSetPoints = 0;
    bool Off_Update = false;
    bool Ain_Sleep = false;
    bool Number_Tx = false;
    bool Din_Paralysis = false;
    bool Pin_Paralysis = false;
    bool Sample_Time = false;
    bool Warm_Time = false;
    bool Output_Offset = false;
    // "240-C": a gateway with the 240C register image.
    bool Is240C = false;
    int Low_Address = 0;
    int High_Address = 0;
    int IO_Width = 0;
    // Store-and-forward repeaters.
    int Numb_SandF = 0;
    bool Allow_Invert_Map = false;
    bool Allow_Block_Maps = false;
    int Num_OPChannels = 0;
    int Num_Din_Paralysis = 0;
    int Num_Pin_Paralysis = 0;
    // The driver library's file name.
    QString Driver;
    // The addresses the unit occupies.
    int Numb_Addr = 1;
};

// While an object of this class lives (the project load holds one), units
// read the settings of their type once per type: the model codes and the
// texts of the type sections are kept until the outermost one ends.
struct TUnitTypeSettingsCache;
using TUnitTypeSettingsScope = TOutermostScope<TUnitTypeSettingsCache>;

// ReadRequiredIniString(key, section) for the keys of a type section (the
// captions and switches of a unit's I/O points): while a
// TUnitTypeSettingsScope lives, a text read once is answered again without
// reading; a key that fails is read (and fails) again each time.
QString ReadRequiredTypeText(const QString& key, const QString& section);

// The commands of the main window a unit offers.
struct TUnitCommands
{
    bool ProgramUnit = true;
    bool LoadUnit = true;
    bool FirmwareVersion = false;
    bool ReadInputs = false;
    bool ToneReversals = false;
    bool Frequency = false;
    bool TxPower = false;
    bool AinCalibration = false;
    bool UnitSummary = true;
    bool MappingSummary = true;
    bool Copy = true;
    bool PulseDebounceLabel = false;
};

// What the model classes learn of the connected unit while programming or
// reading it.
struct TConnectedUnitDetails
{
    int SystemAddress = 0;
    int UnitAddress = 0;
    // -1 when it was not read.
    int SecondaryAddress = 0;
    int BroadcastAddress = 0;
    QString FirmwareVersion;
    bool FirmwareVersionRead = false;
    // The model can take a broadcast address; its firmware supports one.
    bool BroadcastCapableType = false;
    bool BroadcastSupported = false;
    // The unit has a secondary address register.
    bool SecondarySupported = false;
};

// How a unit comes to life (the model factory's arguments).
struct TUnitCreateParams
{
    bool NewUnit = true;
    // The live row of the Units table a unit is loaded from.
    int RowIndex = 0;
    // That row as the unit list read it (read again when nil); the unit
    // takes its texts, leaving them empty.
    TUnitsRecord* Record = nullptr;
    QString TypeName;
    // The host of a serial unit.
    QString ParentUnitID;
    // The address picker's mode: 0 decided by the unit, 1 radio, 2 serial.
    int AddressMode = 0;
    // No address question (the addresses are chosen later).
    bool SkipAddressChoice = false;
    quint16 ProtocolTypeIndex = 0xFFFF;
};

// A project unit is also the unit its configuration images belong to.
class TUnit : public TUnitBase, public IUserConfigUnit
{
public:
    static const QString UnitTypesSection; // "Unit_Types"

    // A legacy unit: no owner; of the framework fields only the note and the
    // programmed flag of its Unit element.
    TUnit();
    // The framework constructor of the N8 classes: with the owner, the
    // framework fields and the network information (see CreateWithOwner).
    explicit TUnit(IObjectInterface* owner);
    ~TUnit() override;

    // Makes the unit new or loads it from its row. A failed or cancelled
    // creation removes the unit's records and raises EUnitException (or the
    // exception that ended it).
    virtual void Create(const TUnitCreateParams& params);

    static TUnit* AsUnit(TObjectBasic* object);
    bool IsProjectUnit() const override { return true; }
    TUnit* AsProjectUnit() final { return this; }
    // The first unit up the owner chain of an object (at most 1000 steps).
    static TUnit* FindOwningUnit(TObjectBasic* object);
    // Sort orders of unit lists; non-units compare equal.
    static int CompareUnitsByAddress(TObjectBasic* a, TObjectBasic* b);
    static int CompareUnitsByName(TObjectBasic* a, TObjectBasic* b);

    // ---- The Units row --------------------------------------------------------------------
    const QString& GetDinDebounce() const { return FDinDebounce; }
    const QString& GetAinDebounce() const { return FAinDebounce; }
    const QString& GetAinSleep() const { return FAinSleep; }
    const QString& GetNumTx() const { return FNumTx; }
    const QString& GetDinParalysis() const { return FDinParalysis; }
    const QString& GetPinParalysis() const { return FPinParalysis; }
    const QString& GetSampleTime() const { return FSampleTime; }
    const QString& GetWarmUpTime() const { return FWarmUpTime; }
    const QString& GetOutputOffsetText() const { return FOutputOffset; }
    const QString& GetParentUnitID() const { return FParentUnitID; }
    void SetParentUnitID(const QString& id) { FParentUnitID = id; }
    // Store and save only when the text differs.
    void SetDinDebounce(const QString& text);
    void SetAinDebounce(const QString& text);
    void SetOutputOffset(const QString& text);
    // Store and save always.
    void SetNumTx(const QString& text);
    void SetDinParalysis(const QString& text);
    void SetPinParalysis(const QString& text);
    void SetSampleTime(const QString& text);
    void SetWarmUpTime(const QString& text);
    // Writes every column (a row for a new ID is appended); a unit bound to
    // its project XML element saves that too. Nothing without a unit ID.
    void SaveUnitRow();
    // The row (legacy units); the unit-base save for units kept in XML.
    void SaveToDatabase(bool deep) override;

    // ---- Overrides of the unit base -----------------------------------------------------------
    IUnitList* GetUnitList() const override;
    void SetUnitName(const QString& name) override;
    // The model text the unit list gives for the type (radio or serial).
    QString GetTypeName() const override;
    // The stored type name.
    QString GetStoredTypeName() const { return TUnitBase::GetTypeName(); }
    void SetAddressText(const QString& text) override;
    void SetBroadcastAddress(int address) override;
    void SetAddress(int address, bool assignSecondary) override;
    int PickNewAddress(int current) override;
    bool CanChangeAddress(int address) override;
    bool ChangeAddress(int address) override;
    // A unit kept in the project file takes the address: what names it by
    // its old address follows, the unit is saved and sends 1125.
    void ChangeProjectFileUnitAddress(int address);
    bool ConfirmAndDelete() override;
    // A radio unit that hosts serial units may not go before they do (moved
    // or deleted): true after the message that says so.
    bool RefuseWhileHostingSerialUnits();
    void DeleteRecords() override;
    // Removes the unit's records (its rows, its element of the project file).
    virtual void DeleteUnit();

    // ---- Records keyed by the unit's address word --------------------------------------------
    // Every image whose record the project's record files keep under the
    // unit's address word: the images of its mapping list (a gateway's
    // configuration, block sensitivity and block mapping images) and the
    // unit's own (a 720R-MT's block mappings). An address change, a load, a
    // delete and a change of type reach these records through this list.
    QList<TUserConfig*> AddressKeyedImages() const;
    // Each record goes to the unit's present address word, unless another
    // unit at that word keeps a record of the same kind there (its record
    // is never overwritten: the image keeps its key until the unit moves
    // on). Called by every change of the address or the secondary address.
    void MoveAddressKeyedRecords();
    // Each record is removed from its file (the unit is deleted).
    void EraseAddressKeyedRecords();

    // ---- Unit type ---------------------------------------------------------------------------
    const TUnitTypeCapabilities& Capabilities() const { return FCapabilities; }
    TUnitTypeCapabilities& MutableCapabilities() { return FCapabilities; }
    bool GetCapabilityFailure() const { return FCapabilityFailure; }
    const QString& GetModelCode() const { return FModelCode; }
    // The model code: the first word of the type name looked up in the
    // settings section "Unit_Types". Raises the settings error.
    void LoadModelCode();
    // Reads the type's settings section in its key order; a missing or bad
    // value stops the reading and sets the capability failure.
    virtual void LoadTypeCapabilities();
    // Per key "S0", "S1", ... of the section that the type section's key
    // "SSection" names, its comma-separated list; empty on any error.
    QList<QStringList> GetUnitSubSections();
    bool IsModel720K() const;
    virtual bool IsType240C() const;
    // ---- IUserConfigUnit ----
    // The settings section of the unit type (the model code).
    QString GetTypeSection() const override { return FModelCode; }
    // The project's folder with a separator at the end; empty outside one.
    QString GetProjectFolder() const override;
    // The section of the unit's protocol type (its code).
    QString GetProtocolSection() const override { return FProtocolTypeCode; }

    // ---- Protocol type -------------------------------------------------------------------------
    quint16 GetProtocolTypeIndex() const { return FProtocolTypeIndex; }
    // The code of the protocol type table ("COMLI", ...); empty from 13 on.
    const QString& GetProtocolTypeCode() const { return FProtocolTypeCode; }
    void SetProtocolType(quint16 index);
    // The last name of the unit list's protocol types whose value in the
    // settings section PROTOCOL_TYPES is the unit's code.
    virtual QString GetProtocolTypeName() const;
    void ChangeProtocolType(quint16 index);

    // ---- Sub-objects ----------------------------------------------------------------------------
    IUnitAddresses* GetAddresses() const { return FAddresses.get(); }
    void SetAddresses(std::unique_ptr<IUnitAddresses> addresses) { FAddresses = std::move(addresses); }
    ILegacyIOList* GetInputOutputs() const { return FInputOutputs.get(); }
    IUnitMapList* GetMaps() const { return FMaps.get(); }
    const QList<TUnit*>& GetChildUnits() const { return FChildUnits; }
    // What the unit class provides: its address list (the project's own,
    // TAddresses, here), its I/O list and its mapping list (none here).
    virtual std::unique_ptr<IUnitAddresses> CreateAddressList();
    virtual std::unique_ptr<ILegacyIOList> CreateInputOutputs(bool newUnit);
    virtual std::unique_ptr<IUnitMapList> CreateMaps();
    // Whether the project load hands the unit its rows of the Mapping table
    // (the 720R-MR keeps its mappings elsewhere).
    virtual bool LoadsMappingTableRows() const;
    // The I/O list, then the mapping list; false refuses the unit.
    virtual bool CreateIOAndMaps(bool newUnit);
    // A unit with a mapping list gets an empty new one of its class (the
    // project's tables fill it again).
    void RecreateMaps();
    virtual void AfterLoad();
    // The lowest held address; 127 without addresses.
    int GetLowestAddress() const;

    // ---- Flags -----------------------------------------------------------------------------------
    const TUnitCommands& Commands() const { return FCommands; }
    TUnitCommands& MutableCommands() { return FCommands; }
    const TConnectedUnitDetails& ConnectedUnit() const { return FConnected; }
    TConnectedUnitDetails& MutableConnectedUnit() { return FConnected; }
    bool IsNewUnit() const { return FNewUnit; }
    // The new unit's address was picked by hand when it was made.
    bool WasAddressPickedByHand() const { return FAddressPickedByHand; }
    int GetAddressMode() const { return FAddressMode; }
    virtual bool SupportsBroadcastByFirmware() const;
    virtual bool SupportsSecondaryByFirmware() const;
    virtual bool ReadConnectedUnitDetails(bool loading, bool newUnit);
    // Address registers of the model classes; false here.
    virtual bool HasLimitedAddresses() const;
    virtual bool ReadFirmwareVersion();
    virtual bool ReadAddressRegisters();
    virtual bool CheckProjectAddresses();
    // Whether the run may go on with the connected firmware's broadcast
    // support (`loading` for a read).
    virtual bool CheckBroadcastSupport(bool loading);
    // The connected unit's address is above 95.
    virtual bool IsConnectedAddressVirtual() const;

    // ---- Kinds ----------------------------------------------------------------------------------------
    virtual bool IsBroadcastGroup() const;
    virtual bool SupportsIOMappings() const;
    virtual bool SupportsBlockMappings() const;
    virtual bool IsMappingEndpointOnly() const;
    // No digital, analogue, pulsed or digital I/O outputs.
    virtual bool HasNoOutputs() const;
    virtual bool IsReceiveOnly() const;
    bool Is240G() const override;
    // The address text as a number in 1..95 (false for a text that is none).
    virtual bool HasRadioAddress() const;
    // The address text as a number in 96..127.
    virtual bool HasVirtualAddress() const;
    virtual bool IsSerialExpansionUnit() const;
    virtual bool NeedsSeveralAddresses() const;
    virtual bool HasUnitDetails() const = 0;
    virtual bool HasSecondaryAddress() const;
    virtual bool SupportsBroadcastAddress() const;
    // A radio address, outputs, and not receive-only.
    virtual bool HasPlainRadioAddress() const;
    virtual bool CanBePolled() const;
    virtual bool CanSendComms() const;
    virtual bool UsesOutputOffset() const;
    virtual bool IONumbersFromOne() const;
    virtual bool UsesDriverLibrary() const = 0;
    // Which kind of a feature the unit offers: 1 here (model classes answer
    // their own kinds, the 720-K kind 3).
    virtual int SupportsFeature(int feature) const;
    virtual bool SupportsUpdateTimes() const;
    virtual bool SupportsSensitivity() const;
    virtual bool SupportsCommsFailTimes() const;
    virtual bool AcceptModelText(const QString& modelText) const;
    // The kind of capture the Communications Log runs for a configured unit
    // (0 none); -1 for every other unit, whose capture the log's Connection
    // choice decides.
    virtual int GetCommsCaptureKind() const;
    // The text that a radio command message from the unit at `sourceAddress`
    // over the repeaters (in the message's order) shows for the output it
    // addresses at this unit's `address` ("DOT2", "I/O Reg 40", ...); empty
    // when the unit cannot tell.
    virtual QString DescribeIO(int command, int address, int outputNumber, int sourceAddress,
                               const QList<int>& repeaters) const;
    // Whether a connected unit of that address may be read into this unit.
    virtual bool CanLoadIntoNode(int connectedAddress);
    virtual bool AfterLoadFromUnit(bool loaded);
    virtual bool ConfirmCopy();
    // The destination I/O of a mapping of `count` registers to this unit is
    // one the unit takes (false after the unit's own message); true here.
    virtual bool CheckMappingDestinations(const QString& ioName, int count);
    virtual int ToLocalRegister(int reg) const;
    virtual QString ToLocalRegisterText(const QString& reg) const;
    virtual int FromLocalRegister(int reg) const;
    // The text an I/O reference is shown with; the reference itself here.
    virtual QString GetIODisplayName(const QString& ioText) const;

    // ---- Register descriptions -------------------------------------------------------------------------
    // A unit with an N8 I/O list answers as the unit base; else the legacy
    // I/O list answers (no register range); without either a cleared
    // description, an empty array, empty text, -1 or false.
    TIORegisterDescription GetIORegisterByName(const QString& name) const override;
    TIORegisterDescription GetIORegisterDescription(int reg) const override;
    // The legacy list's descriptions of the kinds (the sub-unit aside).
    TIORegisterDescriptionArray GetIORegisterDescriptions(int subUnit, const TIOTypeBroadArray& kinds) const override;
    QString GetIORegisterName(int address) const override;
    QString GetIODefaultRegisterName(int address) const override;
    // The legacy list's image index of the I/O at the address.
    int GetIORegisterCount(int address) const override;
    bool GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const override;

    // ---- Secondary addresses and offsets ----------------------------------------------------------------
    virtual int SecondaryAddressToOffset(int secondary) const;
    virtual int OffsetToSecondaryAddress(int offset) const;
    // 31 without outputs, else 0.
    virtual int GetMaxSecondaryAddress() const;
    // OUTPUTOFFS as a number (0 when none) for units that use an offset.
    int GetOutputOffset() const;
    int GetPositiveOutputOffset() const;
    int GetLastOutputRegister() const;
    // OUTPUTOFFS div 8; 0 when it is no number.
    int GetSecondaryAddress() const;
    // The secondary address as text for units that carry one (empty for
    // others); with `rename` an offset of 8 or more appends "_" and it to
    // the unit's name.
    QString GetSecondaryAddressText(bool rename);
    void SetOffsetFromSecondaryAddress(int secondary);
    // The lowest secondary address 0..31 that no other unit at the address
    // uses; -1 when all are.
    int FindFreeSecondaryAddress(int address) const;
    int FindFreeSecondaryOffset(int address) const;
    // Radio units: a free secondary address, told to the user; serial units:
    // the host's address. Raises EOutputOffsetError.
    void AssignSecondaryAddress(int address, bool creating);
    // The address in the low byte; the secondary address in the high byte
    // for units that carry one.
    quint16 GetAddressWord() const override;

    // ---- Hosts and serial units ------------------------------------------------------------------------------
    // Serial units: the unit PARENT_UNIT_ID names.
    TUnit* GetParentUnit() const;
    // The parent's address; 0 without parent.
    int GetParentAddress() const;
    // Radio units: the serial units PARENT_UNIT_ID names it as host.
    int CollectChildUnits();
    // Serial units: the radio unit at its secondary address, or the first hop
    // of a route that names no known unit.
    virtual TUnit* GetHostUnit() const;
    // The child-unit list as the unit list links hosts while loading.
    void AddChildUnit(TUnit* unit);
    void RemoveChildUnit(TUnit* unit);
    void ClearChildUnits() { FChildUnits.clear(); }

    // ---- Address checks --------------------------------------------------------------------------------------
    // 1..127, 1..95 for radio units with outputs, 96..127 for serial units;
    // for a whole block the top less Numb_Addr - 1 and an even start for
    // units that need several addresses.
    virtual bool CheckAddressRange(int address, QString& message, bool wholeBlock) const;
    virtual bool CheckAddressText(const QString& text, QString& message) const;
    virtual bool CheckAddress(int address, QString& message) const;
    virtual bool CheckBaseAddressText(const QString& text, QString& message) const;
    virtual bool CheckBaseAddress(int address, QString& message) const;

    // ---- The address list --------------------------------------------------------------------------------------
    bool SharesAddressWith(const TUnitAddressSet& set) const;
    // The first i in 0..Numb_Addr - 1 such that the other unit holds
    // base + i; -1 when none.
    int FindOverlapWith(int baseAddress, const TUnit* other) const;
    bool HoldsAddress(int address) const;
    int FindAddressInBlock(int start, int count) const;
    // The source addresses of the unit's legacy incoming mappings (N8 units
    // keep them); none here.
    virtual QList<int> GetIncomingSourceAddresses() const;
    // Those addresses and the unit's own address (when in 0..255), as a set
    // and as an ascending list.
    TUnitAddressSet GetUsedAddressSet() const;
    QList<int> GetUsedAddressList() const;
    // The address map helpers: the address list marks the unit's addresses
    // in a map of rows 1..127, or puts the unit into the rows of its
    // addresses: the radio map (offset 1), or the virtual map of a host
    // (offset 96) when the unit is a serial unit of that host or has a radio
    // address.
    void ShowAddressesInMap(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                            int conflictImage) const;
    bool AddToRadioAddressMap(IAddressMapView& view) const;
    bool AddToAddressMap(IAddressMapView& view, const QString& parentID) const;
    // Deletes the addresses beyond Numb_Addr and allocates them again from
    // the address text.
    void TrimAddresses();

    // ---- Outputs in use ------------------------------------------------------------------------------------------
    // The output I/O names mappings use as destinations, each counted once
    // per mapping; not kept for 240-C units.
    virtual void AddOutputInUse(const QString& name);
    virtual void RemoveOutputInUse(const QString& name);
    virtual bool IsOutputInUse(const QString& name) const;
    int IndexOfOutputInUse(const QString& name) const;
    int GetOutputInUseCount(const QString& name) const;
    const QStringList& GetOutputsInUse() const { return FOutputsInUse; }
    void UpdateOutputsInUse(int firstAddress, int count, bool add);

    // ---- Mapping list ----------------------------------------------------------------------------------------------
    virtual void MarkMappedOutputs();
    virtual void LoadUserConfigs();
    virtual void MarkRegistersUsed(int firstRegister, int count);
    virtual void MarkRegistersFree(int firstRegister, int count);
    virtual bool HasGatewayMappings() const;
    virtual void ResolveMappingRefs();
    virtual void RenameMappingDestination(TMapping* mapping, const QString& text);
    virtual void ReplaceMappingUnit(TUnit* oldUnit, const QString& oldReference, const QString& newReference);
    virtual void DeleteMappingsTo(TUnit* unit);
    virtual bool HasMappingsTo(TUnit* unit) const;
    virtual bool HasMappingWithPath(const QString& destination, const QStringList& path) const;
    // The unit address and I/O number that serve an I/O reference of this
    // unit; the model classes answer, false here.
    virtual bool ResolveIOReference(const QString& ioText, bool flag, int& unitAddress, int& ioNumber) const;
    // The address of a legacy I/O point (type code and number) as the unit's
    // driver library reports it; the model classes answer, false here.
    virtual bool GetIOAddress(quint8 ioType, int number, bool keepAddress, int& unitAddress, int& address) const;
    // The I/O name of I/O number n as the unit's driver decodes it (at the
    // unit's base address, or at another of its addresses); empty here.
    virtual QString GetIONumberText(int number) const;
    virtual QString GetIONumberTextByKind(int number, int address) const;
    // The I/O object at a register; the model classes answer, nil here.
    virtual TObjectBasic* GetIOAtRegister(int reg) const;

    // ---- Incoming mappings of gateways ------------------------------------------------------------------
    // A gateway destination keeps a link for each legacy mapping that ends
    // in it; other units answer as having none.
    // Deletes the mapping's link; true when there was one.
    virtual bool ContainsIncomingMapping(TMapping* mapping);
    // The text of the mapping's link; empty without one.
    virtual QString GetIncomingMappingText(TMapping* mapping) const;
    // Links the mapping at the location; true with the destination I/O text.
    virtual bool FindIncomingMapping(TMapping* mapping, const QString& location, QString& destinationIO);
    // The I/O display name of the link's text.
    QString GetIncomingMappingDisplayName(TMapping* mapping) const;
    // The unit's part of the compile check: the line "Compiling Unit: " and
    // the name, then the checks of its I/O list, mapping list and addresses.
    virtual void Compile();

    // ---- Copy
    // ---------------------------------------------------------------------------------------------------------- Takes
    // over the I/O, the unit-wide settings, the output offset and the mappings of another unit of exactly this class.
    virtual void CopyFrom(TUnit* other);

    // ---- Broadcast groups
    // -----------------------------------------------------------------------------------------------
    const TUnitClassTest& GetBroadcastGroupClass() const { return FBroadcastGroupClass; }
    void SetBroadcastGroupClass(TUnitClassTest groupClass) { FBroadcastGroupClass = std::move(groupClass); }
    QList<TUnitBase*> GetBroadcastGroups() const;
    bool IsOfBroadcastGroupClass(TObjectBasic* object) const;
    // 2 when nothing was chosen; else the selector's modal result.
    int SelectBroadcastGroup(QObject* owner);

    // ---- Programming and reading a unit through its driver library (UnitObjectProgramming.cpp) ----------------
    // Each operation creates the unit's driver binding, loads the library
    // the unit type names, opens the project's COM port, logs on, works,
    // closes the port and unloads the library; the binding lives only that
    // long (GetDriver). Messages name what failed; a cancel from the progress
    // display passes on after the port was closed.

    // Writes the unit's configuration into the connected unit: unit details,
    // the mappings cleared, every I/O point, the debounce times, the
    // unit-wide settings, the mappings and, for a unit without outputs, the
    // reset. True only when every stage was written; a run that wrote part
    // of the configuration ends with a message naming the stages that
    // failed.
    virtual bool ProgramUnit();
    // The stages the last ProgramUnit could not write, in order; empty after
    // a complete run.
    const QStringList& GetProgramFailures() const { return FProgramFailures; }
    // After a complete write: "Programming Complete. ..."; after a partial
    // one, what failed.
    virtual void AfterProgramming();
    // Reads the connected unit's configuration into this unit (a unit just
    // made for it when `newUnit`).
    virtual bool LoadFromUnit(bool newUnit);
    // The check of the connected unit's addresses both runs make: 0 stops
    // the run, anything else lets it go on.
    static constexpr quint8 StopRun = 0;
    static constexpr quint8 GoOnRun = 1;
    virtual quint8 ReadUnitDetails(bool loading, bool newUnit);
    // Whether the unit may take the connected unit's addresses (its address
    // and secondary address) without clashing with other units; `ask` lets
    // the user accept a clash.
    virtual bool CheckConnectedAddresses(const QString& addressText, int secondary, bool ask, bool newUnit);
    virtual bool CheckConnectedSerialAddresses(int address, int secondary, bool ask, bool newUnit);
    virtual bool CheckConnectedRadioAddresses(int address, int secondary, bool ask, bool newUnit);
    // The connected unit's firmware version as the driver reports it.
    virtual bool ReadFirmwareVersionText(QString& text);
    // Tone reversals of the connected unit on ("o3") or off ("o4").
    bool SetUnitToneReversals(bool on);
    // One operation on the connected unit over a connection of its own: the
    // unit type's library loaded, the project's COM port opened, the unit
    // logged on when `logOn`, `operation` run, the port closed and the
    // library unloaded in every case (also when the operation throws). False
    // when a step before the operation failed, else the operation's result.
    bool RunDriverOperation(bool logOn, const std::function<bool(IUnitDriver& driver)>& operation);
    // Shows the failure and, while the unit holds a binding, closes the port
    // and unloads the library.
    void ReportDriverError(const QString& message);
    // The binding of the running operation; nil outside one.
    IUnitDriver* GetDriver() const { return FDriver.get(); }
    // The connected unit's address word text split into the address and the
    // offset (the high byte, for units with an output offset) texts, with
    // the warnings for an offset that is no multiple of 8.
    void SplitConnectedAddressWord(const QString& wordText, QString& addressText, QString& offsetText);
    // The 720-K model's secondary address register ("FF").
    bool ReadSecondaryAddressRegister(QString& text);
    bool WriteSecondaryAddressRegister(const QString& offsetText);

    // ---- Driver operations of the model classes -------------------------------------------------------------
    // The running operation's driver, when there is one (false otherwise).
    virtual bool ProgramUpdateTime(const QString& time, int ioCode, int number);
    virtual bool ReadUpdateTime(QString& time, int ioCode, int number);
    virtual bool ProgramSetpoint(const QString& low, const QString& high, int number);
    virtual bool ReadSetpoint(QString& low, QString& high, int number);
    // The value conversions of the unit's driver library: the value rounded
    // to what the unit holds and the allowed range; false when the library
    // cannot convert it (none here). `allInputs` asks for the time of every
    // input kind at once.
    virtual bool GetUpdateTimeValue(QString& time, quint8 ioType, bool allInputs, QString& maximum, QString& minimum);
    virtual bool GetDinDebounceValue(QString& value, QString& maximum, QString& minimum);
    virtual bool GetAinDebounceValue(QString& value, QString& maximum, QString& minimum);
    virtual bool GetSensitivityValue(QString& value, QString& maximum, QString& minimum, int kind);
    virtual bool GetSetpointValue(QString& value, QString& maximum, QString& minimum);
    virtual bool GetPulsedRateValue(QString& value, QString& maximum, QString& minimum, int number);

    // ---- I/O and mapping ends (UnitObjectIO.cpp) ----------------------------------------------------------------
    // The I/O of that name (a pin: the half of that name); nil when none.
    virtual TObjectBasic* FindIOByName(const QString& name) const;
    // As FindIOByName, but a pin answers the half asked for.
    virtual TObjectBasic* FindIOByNameAndKind(const QString& name, bool input) const;
    // The pulse count a mapping end of kind PINCOUNT or PINCOUNTHI names.
    virtual TObjectBasic* FindPulsedInputCount(int mappingIOType, int number) const;
    // The I/O address of the name; -1 when none has it.
    virtual int IndexOfIOName(const QString& name) const;
    virtual TObjectBasic* GetInputOutput(int number) const;
    virtual TObjectBasic* GetInputOutputByKind(int number, int kind) const;
    virtual QString GetOutputName() const;
    virtual QString GetIONameByDirection(int start) const;
    virtual bool IsValidIORegister(int reg) const;
    virtual bool IsValidMappingRegister(int start, int count, bool block, QString& message) const;
    // The registers radio mappings may use; the register range of the unit
    // here.
    virtual bool GetMappableRange(int kind, TIOAddressRestrictionRange& range) const;
    // The output number and driver output kind (1 DOT, 2 POT, 3 AOT, 4 DIO)
    // of an output register at one of the unit's addresses, as the unit's
    // driver decodes it; false when the library cannot be loaded (here).
    virtual bool GetIOAddressAndType(int& registerIndex, int& number, int& kind, int address) const;
    // The register and unit address of the output of that kind and number.
    virtual bool GetOutputAddressAndType(int& registerIndex, int number, int kind, int& address) const;
    // "#n" and n as the unit numbers its I/O (from 1, or from 0 for the N8
    // and 720R-MT classes): unchanged when the numbering is the unit's own.
    QString ToUnitIONumbering(const QString& reference, bool oneBased) const;
    QString FromUnitIONumbering(const QString& reference, bool oneBased) const;

    // ---- Incoming mappings of single-register senders -----------------------------------------------------
    // A sender's record (an N8 unit's legacy-protocol write mapping, a
    // 720R-MT mapping) reaches a destination that keeps incoming mappings
    // (an N8 unit, a 240-C gateway) through IV1IncomingDestination, which
    // those classes implement; every other unit keeps none.
    virtual bool IsOutputMapped(const QString& ioName) const;
    // The most repeaters a single-register mapping to the unit may have: 5,
    // a 240-C 4.
    virtual int GetRepeaterCount() const;

    // ---- Mapping list forwarding ---------------------------------------------------------------------------------
    // A new IO mapping of this unit's list from the source I/O along the
    // repeaters to the destination I/O (a reference in the numbering
    // `oneBased` says, taken into the unit's own); nil without a list that
    // takes one.
    virtual TMapping* ValidateMappingSource(const QString& sourceIOName, const QStringList& repeaters, bool oneBased,
                                            const QString& destinationIO, const QString& destinationRef, bool invert);
    // A mapping to the destination I/O along the repeater path (first hop
    // first; missing hops are none).
    virtual bool HasMappingOnPath(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                                  const QStringList& repeaterPath) const;
    virtual bool HasMappingOnRoute(const QString& destinationRef, const QString& destinationIO, bool oneBased,
                                   const QStringList& repeaters) const;
    virtual bool GetRepeaterPathTo(const QString& destinationRef, QStringList& path) const;

    // ---- Selection and forms -------------------------------------------------------------------------------------
    // The pickers of the model classes: 1 chosen (number in `number`), 2
    // not handled here; SelectRegister 0 here.
    virtual int SelectSourceIO(QObject* owner, int kind, int& number);
    virtual int SelectDestinationIO(QObject* owner, int kind, int& number);
    virtual int SelectRegister(QObject* owner, int kind, int& number);
    // The number in the control, through the picker, back into the control.
    int SelectSourceIOForControl(QObject* owner, IPickerEdit& control, int kind);
    // The unit's own picker for the destination register field of a gateway
    // block mapping, for a run of `count` registers: it starts at `value`
    // (or, when that is negative, at the number in the control); a register
    // picked goes into the control and into `value`.
    virtual int ShowUserConfigEntryForm(QObject* owner, int& value, IPickerEdit& control, int kind, int count);
    // The destination of a run of `count` registers for the 720R-MT
    // block-mapping dialog: the register picker into the field here.
    virtual int FillMappingForm(QObject* owner, IDestinationField& field, int kind, int count);
    // The read-inputs dialog of the main window for the unit.
    virtual void ShowReadInputs();
    // The unit's set points in the view (multi-select).
    virtual void FillIOListView(IUnitIOListView& view);
    // The set-point dialog for the selected rows, then the view refilled
    // with the first of them selected again; always 2.
    virtual int EditSelectedIO(IUnitIOListView& view);
    // The rows of the unit-details list; the row's detail edited.
    virtual void AddUnitDetails(IUnitDetailListView& view);
    virtual bool EditUnitDetail(TUnitDetail* detail);
    // An object is a 240-G gateway unit.
    static bool IsUnit240GObject(TObjectBasic* object);

    // ---- Tree and reports ----------------------------------------------------------------------------------------
    TTreeNode* InsertTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* before, TTreeNode* parent) override;
    void AttachTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* node) override;
    void AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node) override;
    // "Unit Summary" and "Mapping Summary"; an engine that cannot prepare
    // raises "Error generating report" / "Error generating Report".
    virtual void PrintUnitReport();
    virtual void PrintMappingReport();
    // The unit details' rows of the configuration report (none here).
    virtual void AddUnitDetailsToReport(IUnitReport& report);
    // The word after the analogue sample time in the configuration report:
    // "sec" here (units that keep it in minutes answer "min").
    virtual QString SampleTimeUnitText() const;

    // Name from the type name and the base address ("_" and the secondary
    // address for units without outputs), then the address text.
    void RenameFromAddress();

protected:
    // Adds the images of AddressKeyedImages: the mapping list's here; a unit
    // class with images of its own adds them after calling this.
    virtual void CollectAddressKeyedImages(QList<TUserConfig*>& images) const;
    // The steps of Create.
    virtual void CreateNew(const TUnitCreateParams& params);
    virtual void LoadFromRow(const TUnitCreateParams& params);
    // False when the user cancelled the choice or the picker.
    bool ChooseInitialAddress(const TUnitCreateParams& params);
    void BuildParalysisLists();
    // A stage of the running program operation did not go through.
    void AddProgramFailure(const QString& stage) { FProgramFailures.append(stage); }
    // The unit details (addresses) could not be written.
    void AddUnitDetailsFailure();
    // The questions about a connected unit whose addresses differ from the
    // project's, loading (with `quiet` no question about the unit address
    // alone) or programming; a differing secondary address is asked about
    // only when programming. False when the user declines; after a read
    // the user may take the connected system address into the project.
    bool ConfirmConnectedAddresses(bool loading, bool quiet, bool unitDiffers, bool systemDiffers,
                                   bool secondaryDiffers, int connectedSystemAddress);

private:
    friend class TUnitDriverRun;
    friend class TUnits;
    // The program run's stages after the unit details were accepted.
    bool ProgramStages();
    // The read run's stages after the log-on; false ends the read.
    bool LoadStages(bool newUnit);
    // Shows what the last program run left undone.
    void ReportProgramFailures(bool stopped);
    // The secondary address a unit's OUTPUTOFFS marks as used: the offset
    // div 8 for a multiple of 8 in 0..248, else -1.
    static int MarkedSecondaryAddress(const QString& offsetText);
    // Takes the row's values (its texts are left empty).
    void ApplyRecord(TUnitsRecord&& record);
    TUnitsRecord MakeRecord() const;

    // The mark of the unit list's lookup index that holds the unit as the
    // first of its ID (0: none).
    quint64 FLookupMark = 0;
    QString FDinDebounce = QStringLiteral("0.52");
    QString FAinDebounce = QStringLiteral("0.52");
    QString FAinSleep = QStringLiteral("-1");
    QString FNumTx = QStringLiteral("1");
    QString FDinParalysis = QStringLiteral("0.5");
    QString FPinParalysis = QStringLiteral("0.5");
    QString FSampleTime = QStringLiteral("60");
    QString FWarmUpTime = QStringLiteral("10");
    QString FOutputOffset = QStringLiteral("0");
    QString FParentUnitID;

    TUnitTypeCapabilities FCapabilities;
    bool FCapabilityFailure = false;
    QString FModelCode;
    quint16 FProtocolTypeIndex = 0xFFFF;
    QString FProtocolTypeCode;

    std::unique_ptr<IUnitAddresses> FAddresses;
    std::unique_ptr<ILegacyIOList> FInputOutputs;
    std::unique_ptr<IUnitMapList> FMaps;
    QList<TUnit*> FChildUnits;

    QStringList FOutputsInUse;
    QList<int> FOutputsInUseCounts;

    TConnectedUnitDetails FConnected;
    TUnitCommands FCommands;
    std::unique_ptr<IUnitDriver> FDriver;
    QStringList FProgramFailures;
    bool FNewUnit = false;
    bool FAddressPickedByHand = false;
    int FAddressMode = 0;
    TUnitClassTest FBroadcastGroupClass;
};
