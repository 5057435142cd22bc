// The base of every unit of the project, legacy and N8 alike: the unit's
// identity, its unit list, its element in the project XML file, the unit
// configuration XML file of the N8 generation with the questions asked
// before a configuration is loaded or written, the model messages about
// addresses and networks, its registers (restriction tables, register
// lookups through its I/O list, the I/O selector), its node in the project
// tree and its deletion.
//
// Most operations are virtual and do the minimum here; the project unit
// (TUnit) and the N8 classes override them. What a unit class provides of
// its own (its network interfaces, configuration document, register map,
// connection passwords, load and program forms) it gives through the
// virtuals under "What the unit class provides"; here the unit has none.
//
// Identity. The unit ID is the object's name (GetName, SetName); the unit
// name that users see is GetUnitName / SetUnitName.
//
// Construction. An N8 unit is built with an owner (its unit list) by
// CreateWithOwner, which also runs CreateChildObjects once the object is
// complete; such units carry the six framework fields and the network
// information. Legacy units are built by TUnit without owner: of the
// framework fields they carry the two their Unit element keeps (the note and
// the programmed flag), and no network information. The framework fields are
// created here but not put into the field list: the N8 classes place them in
// their configuration order. A class that creates child objects frees them in
// its own destructor.
#pragma once

#include "foundation/core/OutermostScope.h"
#include "foundation/objects/FieldDynamic.h"
#include "foundation/objects/ObjectBase.h"
#include "foundation/xml/XMLProject.h"
#include "project/units/UnitInterfaces.h"
#include "project/units/UnitListInterface.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QObject;

// Model messages of units.
constexpr int omUnitNameChanged = 1127;
constexpr int omUnitAddressesChanged = 1154; // to the unit list
constexpr int omBroadcastAddressChanged = 1175;
constexpr int omUnitNoteChanged = 1176;
constexpr int omUnitProgrammedChanged = 1177;
constexpr int omExpiryTimerRestarted = 1178;
constexpr int omUnitListAddressesChanged = 1205; // the list's answer to 1154
constexpr int omRBXDescriptionChanged = 1574;

// While an object of this class lives (the unit list's load holds one),
// units bound by ID find their Unit element through an index of the Units
// element's children, built once, instead of a walk over them per unit.
// Elements added meanwhile are found too; none may be removed while it lives.
class TUnit;
struct TUnitElementIndex;
using TUnitElementIndexScope = TOutermostScope<TUnitElementIndex>;

class TUnitBase : public TObjectBase
{
public:
    // The framework constructor (N8 units); see CreateWithOwner.
    explicit TUnitBase(IObjectInterface* owner);
    ~TUnitBase() override;

    // A unit of class T with the owner, its network information and child
    // objects created.
    template <class T> static std::unique_ptr<T> CreateWithOwner(IObjectInterface* owner)
    {
        auto unit = std::make_unique<T>(owner);
        unit->CompleteWithOwner();
        return unit;
    }

    static TUnitBase* AsUnitBase(TObjectBasic* object);

    // A unit is allocated with room for its first fields after it.
    static void* operator new(std::size_t size) { return AllocateWithFieldRoom(size); }
    static void operator delete(void* memory) noexcept { FreeWithFieldRoom(memory); }

    // ---- Identity ---------------------------------------------------------------------
    QString GetName() const final { return FUnitID; }
    // Sets the unit ID.
    void SetName(const QString& id) override;
    QString GetUnitID() const { return FUnitID; }
    const QString& GetUnitName() const { return FUnitName; }
    // Replaces the unit name; the project unit saves its row.
    virtual void SetUnitName(const QString& name);
    virtual QString GetTypeName() const;
    virtual void SetTypeName(const QString& typeName);
    // (Final: the address's number is read from the text as it is set.)
    virtual QString GetAddressText() const final;
    virtual void SetAddressText(const QString& text);
    // The address text trimmed as an integer; -1 when it is none.
    int GetAddress() const { return FAddressIsNumber ? FAddressNumber : -1; }
    // The address text trimmed as an integer; false when it is none.
    bool GetAddressNumber(int& address) const
    {
        address = FAddressNumber;
        return FAddressIsNumber;
    }
    virtual void SetAddress(int address, bool assignSecondary);
    int GetBroadcastAddress() const { return FBroadcastAddress; }
    // Nothing here; units that keep a broadcast address store and save it.
    virtual void SetBroadcastAddress(int address);

    // ---- Context ----------------------------------------------------------------------
    // The owner when it is a unit list.
    IUnitList* GetUnits() const;
    // The unit list the unit works with: its owner here; legacy units, which
    // have none, use the project's.
    virtual IUnitList* GetUnitList() const;
    // The unit list's project; nil outside one.
    TProject* GetProject() const;
    int GetSystemAddress() const;
    // The unit's own SystemAddress field; 0 without it.
    int GetOwnSystemAddress() const;
    quint32 GetDefaultRadioNetAddress() const;
    quint32 GetDefaultRadioNetMask() const;
    QString MakeUniqueName(const QString& name) const;
    // The unit's networks (nil-free); empty without network information.
    QList<IUnitNetwork*> GetNetworkList() const;
    IUnitNetworkInformation* GetNetworkInformation() const { return FNetworkInformation.get(); }
    // A free IP address between the bounds for the network; outside a list
    // the network's own address.
    quint32 AllocateRadioIPAddress(IUnitNetwork* network, quint32 low, quint32 high);

    // ---- Framework fields -----------------------------------------------------------------
    TFieldInteger* GetSystemAddressField() const { return FSystemAddress; }
    TFieldString* GetConfigVersionField() const { return FConfigVersion; }
    TFieldBoolean* GetSecurityEnabledField() const { return FSecurityEnabled; }
    TFieldAnsiString* GetSecurityCodeField() const { return FSecurityCode; }
    TFieldBoolean* GetProgrammedField() const { return FProgrammed; }
    TFieldString* GetNoteField() const { return FNote; }

    bool IsProgrammed() const;
    void SetProgrammed(bool programmed);
    QString GetNote() const;
    void SetNote(const QString& note);
    // The note value only: no save, no notification.
    void SetNoteValue(const QString& note);
    void SetConfigVersionText(const QString& text);
    // Trims; raises EUnit_Name for an empty name or one another unit of the
    // list bears; then renames, saves and sends 1127.
    void SetNameChecked(const QString& name);

    // ---- Broadcast address -------------------------------------------------------------------
    void ChangeBroadcastAddress(int address);
    // The value of an object's broadcast address field; -1 without one.
    static int GetBroadcastFieldValue(TObjectBasic* object);
    TFieldIntegerHashID* GetBroadcastField() const;
    QString GetBroadcastAddressRef() const;
    void SetBroadcastAddressRef(const QString& reference);
    void SetBroadcastAddressRefAndSave(const QString& reference);
    void EditBroadcastAddress();

    // ---- Sub-objects of N8 units --------------------------------------------------------------
    // The four field slots of N8 classes (fields the unit made with
    // NewField); one of them may be the broadcast address field.
    static constexpr int SubclassFieldSlotCount = 4;
    TFieldDynamic* GetSubclassField(int slot) const { return FSubclassFields.at(slot); }
    void SetSubclassField(int slot, TFieldDynamic* field) { FSubclassFields.at(slot) = field; }
    TObjectBasic* GetConnectionHistory() const { return FConnectionHistory.get(); }
    void SetConnectionHistory(std::unique_ptr<TObjectBasic> history) { FConnectionHistory = std::move(history); }
    TObjectBasic* GetMappingContainer() const { return FMappingContainer.get(); }
    void SetMappingContainer(std::unique_ptr<TObjectBasic> container) { FMappingContainer = std::move(container); }
    TObjectBasic* GetN8IOList() const { return FN8IOList.get(); }
    void SetN8IOList(std::unique_ptr<TObjectBasic> list) { FN8IOList = std::move(list); }
    TObjectBasic* GetRBXDescriptionList() const { return FRBXDescriptionList.get(); }
    void SetRBXDescriptionList(std::unique_ptr<TObjectBasic> list) { FRBXDescriptionList = std::move(list); }

    // The unit's data lives in the project XML (N8 units).
    bool GetDataInProjectXML() const { return FDataInProjectXML; }
    void SetDataInProjectXML(bool inXML) { FDataInProjectXML = inXML; }
    // The unit's tree node carries a view item (N8 units).
    bool GetTreeNodeIsView() const { return FTreeNodeIsView; }
    void SetTreeNodeIsView(bool isView) { FTreeNodeIsView = isView; }

    // ---- Configuration versions ---------------------------------------------------------------
    virtual TConfigVersionRec GetConfigVersion() const;
    void SetConfigVersion(TConfigVersionRec version) { FConfigVersionRec = version; }
    const QList<qint32>& GetSupportedConfigVersions() const { return FSupportedConfigVersions; }
    void SetSupportedConfigVersions(const QList<qint32>& versions) { FSupportedConfigVersions = versions; }
    bool IsConfigVersionSupported(qint32 versionWord) const;
    // True for a supported word; else the unsupported-version message.
    bool CheckFormatVersion(qint32 versionWord, QString& message) const;

    // ---- Comparing configurations -------------------------------------------------------------
    // Before a device configuration replaces the unit's: raises a plain
    // Exception for a version that is invalid or not supported; answers
    // mrOk at once when nothing changes and the record names a device, else
    // the answer to the warning (mrOk or mrCancel).
    virtual int ConfirmConfigurationLoad(const TDeviceInfoRec& record);
    // Before the unit's configuration is written to a device.
    virtual int ConfirmConfigurationUpdate(const TDeviceInfoRec& record);
    virtual int ListConfigurationChanges(const TDeviceInfoRec& record, TConfigVersionRec version);
    virtual bool CheckConfigurationFile(const TDeviceInfoRec& record);
    virtual bool CheckConnectedDevice(const TDeviceInfoRec& record);
    virtual bool CheckConfigurationVersion(const TDeviceInfoRec& record);
    virtual bool CheckDeviceRecord(const TDeviceInfoRec& record);
    // N8 units warn about mapping features the version lacks; nothing here.
    virtual void CheckMappingsForVersion(TConfigVersionRec version);

    // ---- Unit configuration files ---------------------------------------------------------------
    // Loads a configuration file into the unit: with the dialog the user picks
    // it. Raises EUnitXMLConfigReadError for a file that is not the unit's
    // kind, an invalid or unsupported version. True when loaded; false when
    // the dialog was cancelled.
    bool LoadConfigurationFile(QObject* form, const QString& fileName, bool withDialog);
    // The same, starting from the last configuration folder when no name is
    // given, which remembers the folder on success.
    bool LoadConfigurationFileFrom(QObject* form, const QString& fileName, bool withDialog);
    // Lets the user choose a file and writes the unit's configuration into
    // it; false when no file was chosen.
    bool SaveUnitConfigurationFile(QObject* form, const QString& fileName, TConfigVersionRec version);
    bool SaveUnitConfigurationFileTo(QObject* form, const QString& fileName, TConfigVersionRec version);
    // Reads a configuration fetched from a unit as text, or as the file's
    // bytes (their encoding as the document declares it).
    void ReadConfigurationText(QObject* form, const QString& text, TConfigVersionRec version);
    void ReadConfigurationBytes(QObject* form, const QByteArray& bytes, TConfigVersionRec version);
    // Writes the configuration into the bytes of the unit's current file
    // (replacing them when a configuration was built).
    bool WriteUnitConfigurationToStream(QObject* form, QByteArray& stream, TConfigVersionRec version);
    QString GetLastConfigFolder();
    void SetLastConfigFolder(const QString& folder);

    // Builds the root of the unit's own configuration in the document; false
    // here (the unit writes no configuration of its own).
    virtual bool ReadConfigurationXML(TXMLBase* document, TXMLNode& root);
    // With `deep`: the mapping container, then the N8 I/O list, write
    // themselves into the root.
    virtual void BuildConfigurationXML(TXMLBase* document, TXMLNode root, bool deep, TConfigVersionRec version);
    // Raises EUnitXMLConfigReadError without a document; else the mapping
    // container, then the N8 I/O list, read themselves.
    void ReadConfiguration(TXMLBase* document, TXMLNode ownNode, bool deep, TConfigVersion version) override;
    void WriteToConfiguration(TXMLBase* document, TXMLNode node, bool deep, TConfigVersion version,
                              TXMLNode& ownNode) override;

    // ---- Project XML binding ------------------------------------------------------------------
    TXMLNode GetUnitElement() const { return GetDatabaseNode(); }
    const TProjectUnitNodes& GetUnitNodeParts() const { return FUnitNodeParts; }
    virtual void BindToXML(TXMLBase* document, TXMLNode unitElement);
    // The "Unit" element whose ID is the unit's, found or added under the
    // document's Units element; nothing for a document that is no project.
    virtual void BindToXMLByID(TXMLBase* document);
    virtual void BindUnitNodeParts();
    virtual void LoadUnitNodeFields();
    virtual void SaveUnitNodeFields();
    void LoadFromDatabase(bool deep) override;
    // LoadFromDatabase right after BindToXMLByID or BindToXML: the Note
    // element the binding found is read without looking for it again.
    void LoadFromDatabaseJustBound(bool deep);
    // Saves the project XML file too unless `deep`.
    void SaveToDatabase(bool deep) override;

    // ---- Model messages --------------------------------------------------------------------------
    void HandleMessage(TObjectMessage message, IObjectInterface* skipObserver) override;
    // 1154 with the unit as sender to the owner.
    void NotifyAddressesChanged();
    virtual void RefreshAddresses();
    void RefreshMeshDestinations();
    int RefreshMeshDestinationsAfterLoad(QObject* owner, bool askForDevices);

    // ---- Expiry timer ------------------------------------------------------------------------------
    int GetExpiryPeriod() const { return FExpiryPeriod; }
    void SetExpiryPeriod(int seconds) { FExpiryPeriod = seconds; }
    const QDateTime& GetExpiryStart() const { return FExpiryStart; }
    const QDateTime& GetExpiryEnd() const { return FExpiryEnd; }
    void RestartExpiryTimer();

    // ---- What the unit class provides ------------------------------------------------------------
    // Each answers none here; a class that has the object overrides it.
    // The unit's network interfaces, made once when the unit is created
    // with an owner (CreateWithOwner).
    virtual std::unique_ptr<IUnitNetworkInformation> CreateNetworkInformation();
    // A new, empty document of the unit's configuration file.
    virtual std::unique_ptr<TUnitConfigDocument> CreateConfigDocument(QObject* owner) const;
    // The register map the register lookups ask (the N8 I/O list).
    virtual IUnitIORegisters* GetN8IORegisters() const;
    // The mapping container as the unit base uses it.
    virtual IUnitMappingContainer* GetUnitMappingContainer() const;
    // The passwords the connection history remembers.
    virtual IConnectionPasswords* GetConnectionPasswords() const;
    // The unit's load and program forms (the view forms of its load and
    // program form classes) for an owner.
    virtual std::unique_ptr<IUnitLoadForm> CreateLoadForm(QObject* owner);
    virtual std::unique_ptr<IUnitLoadForm> CreateProgramForm(QObject* owner);
    // True for a project unit (TUnit), which a unit read from a connected
    // module must be.
    virtual bool IsProjectUnit() const;
    // The unit as a project unit (TUnit); nil for other units. (What a
    // dynamic_cast answers, without the search of the class hierarchy.)
    virtual TUnit* AsProjectUnit() { return nullptr; }

    // ---- Forms ---------------------------------------------------------------------------------------
    int ShowLoadForm(QObject* owner, TUnitBase* connectedUnit);
    int ShowProgramForm(QObject* owner);
    virtual void AfterProgramForm();
    // A new unit of this type read from the connected module through the
    // load form. On OK the unit list checks it against this unit; then it
    // is added to the project (`addToProject`) or handed to `created`. Nil
    // on any other result; exceptions pass on. The new unit is freed unless
    // it was added or handed over.
    TUnitBase* CreateFromConnectedUnit(QObject* owner, bool addToProject, std::unique_ptr<TUnitBase>* created);
    bool ConfirmReplaceWithConnected();
    // A new unit of the class the model factory gives for the type name (a
    // unit read from a module is read into it; it may take this unit's
    // place).
    virtual std::unique_ptr<TUnitBase> CreateCopy(IObjectInterface* owner) const;

    // ---- I/O registers ---------------------------------------------------------------------------------
    // The routines that fill the unit's restriction tables: its register
    // map (the I/O grid), the registers a mapping may take values from
    // (write) and put values into (read), and the ranges of sensitivity
    // blocks, fail-safe blocks and further word-register choices. Here one
    // "General IO" range, and the Modbus register spaces for write and read.
    virtual TIORestrictionBuilder GetIOGridRestrictions() const;
    virtual TIORestrictionBuilder GetWriteRestrictions() const;
    virtual TIORestrictionBuilder GetReadRestrictions() const;
    virtual TIORestrictionBuilder GetSensitivityBlockRestrictions() const;
    virtual TIORestrictionBuilder GetUpdateFailureRestrictions() const;
    virtual TIORestrictionBuilder GetAuxRestrictions() const;
    // The bit ranges of the N8 I/O list's register map: of the output (or
    // any) direction, or of every direction; empty without the list.
    TIOAddressRestrictionRangeArray GetIOAddressRestrictions() const;
    TIOAddressRestrictionRangeArray GetIOAddressRestrictionsAll() const;

    // Register lookups, answered by the N8 I/O list; without it a cleared
    // description, an empty array, empty text, -1 or false.
    // "#n": the description of register n; an ID reference: by name;
    // cleared otherwise.
    virtual TIORegisterDescription GetIORegisterByRef(const QString& reference) const;
    // Cleared here.
    virtual TIORegisterDescription GetIORegisterByName(const QString& name) const;
    virtual TIORegisterDescription GetIORegisterDescription(int reg) const;
    // The registers of the broad kinds of a sub-unit (0 the unit itself),
    // in the order of the kinds, with those of its RBX devices.
    virtual TIORegisterDescriptionArray GetIORegisterDescriptions(int subUnit, const TIOTypeBroadArray& kinds) const;
    virtual QString GetIORegisterName(int address) const;
    virtual QString GetIODefaultRegisterName(int address) const;
    virtual int GetIORegisterCount(int address) const;
    // The restriction range that holds the register; false when none.
    virtual bool GetIORegisterRange(int reg, TIOAddressRestrictionRange& range) const;

    // ---- I/O selector ----------------------------------------------------------------------------------
    // The unit's I/O selector with one page per range of the register list
    // (IORegisterListFull, ...) whose data type is in the set and whose
    // direction matches, the current register selected as a block of
    // `count`. Registers in use are allowed, and ignored unless the second
    // list is shown. Nil when no selector could be made.
    std::unique_ptr<IUnitIOSelectorForm> CreateIOSelector(QObject* owner, int currentRegister,
                                                          const TDataTypeArray& dataTypes, int direction, int list,
                                                          int count);
    std::unique_ptr<IUnitIOSelectorForm> ShowIOSelector(QObject* owner, int currentRegister,
                                                        const TDataTypeArray& dataTypes, int direction, int list,
                                                        int count);
    // Shows the selector modally: its modal result, on OK (1) with the
    // chosen register in `reg`; 2 when no selector could be made.
    virtual int SelectIO(QObject* owner, int currentRegister, int direction, const TDataTypeArray& dataTypes, int list,
                         int& reg, int count);
    // The same with the one range as its page; registers in use are
    // allowed but not ignored. 0 when no selector could be made.
    virtual int SelectIOInRange(QObject* owner, int currentRegister, const TIOAddressRestrictionRange& range, int& reg,
                                int count);
    // The same with one page per given range (registers in use allowed,
    // not ignored, the current register never blocking itself); 0 when no
    // selector could be made.
    virtual int SelectRegisterInRanges(QObject* owner, int currentRegister,
                                       const TIOAddressRestrictionRangeArray& ranges, int& reg, int count);

    // ---- Project tree ------------------------------------------------------------------------------------
    // The unit's node before `before`, or under `parent` without one, with
    // the unit's tree item; then its child nodes.
    virtual TTreeNode* InsertTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* before, TTreeNode* parent);
    virtual void AttachTreeNode(QObject* itemOwner, IProjectTree* tree, TTreeNode* node);
    virtual void AddTreeChildNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* node);

    // ---- Address changes and deletion --------------------------------------------------------------------
    virtual int PickNewAddress(int current);
    virtual bool CanChangeAddress(int address);
    virtual bool ChangeAddress(int address);
    virtual bool ConfirmDelete();
    // The unit goes: every unit that names it as its broadcast group loses
    // that reference (saved, and its observers told). Nothing for a unit
    // that is no broadcast group. Every door that deletes or retypes a unit
    // runs it.
    virtual void ReleaseBroadcastMembers();
    virtual void RefreshLegacyWriteMappings();
    // Asks, then removes the unit from its list, deletes its records and
    // frees it; true when it was deleted (the object is gone then). Once
    // asked, the deletion always completes: should a step raise, the unit
    // is still removed and freed before the first failure passes on.
    virtual bool ConfirmAndDelete();
    virtual void DeleteRecords();

    // ---- Slots the N8 classes fill -------------------------------------------------------------------------
    virtual void OpenTelnetSession();
    virtual int ShowTerminal();
    virtual int ShowCommsMonitor();
    virtual QWidget* CreateUnitFrame(QWidget* parent);
    virtual QWidget* CreateDetailsFrame(QWidget* parent);
    virtual void ApplyDefaultRadioNetwork();
    virtual void ResetSensitivityBlocks();
    virtual void CreateChildObjects();
    virtual void FreeChildObjects();

protected:
    // Legacy units: an object without owner and without framework fields.
    struct TLegacyUnit
    {};
    explicit TUnitBase(TLegacyUnit);
    // The steps of CreateWithOwner once the object is complete.
    void CompleteWithOwner();

    // The stored values, for subclasses that keep them elsewhere too.
    void AssignUnitName(const QString& name) { FUnitName = name; }
    void AssignUnitName(QString&& name) { FUnitName = std::move(name); }
    void AssignTypeName(const QString& typeName) { FTypeName = typeName; }
    void AssignTypeName(QString&& typeName) { FTypeName = std::move(typeName); }
    void AssignAddressText(const QString& text)
    {
        FAddressText = text;
        ReadAddressNumber();
    }
    void AssignAddressText(QString&& text)
    {
        FAddressText = std::move(text);
        ReadAddressNumber();
    }
    void AssignBroadcastAddress(int address) { FBroadcastAddress = address; }

    // Tells the unit's observers (its tree nodes and pages) of a change.
    void BroadcastToObservers(int code);

private:
    // LoadConfigurationFile, answering the file that was loaded.
    bool LoadConfigurationFileAs(QObject* form, QString& fileName, bool withDialog);
    bool SaveUnitConfigurationFileAs(QObject* form, QString& fileName, TConfigVersionRec version);
    void CreateFrameworkFields();
    // The note and the programmed flag, kept in the unit's element.
    void CreateUnitElementFields();
    QString RadioAddressText() const;
    int ShowForm(std::unique_ptr<IUnitLoadForm> form, TUnitBase* connectedUnit);
    // A selector of the registered I/O selector class for the unit.
    std::unique_ptr<IUnitIOSelectorForm> NewIOSelectorForm(QObject* owner);

    // The unit ID, the object's name (kept here: every unit has one, and the
    // object's links are made only for units that are observed).
    QString FUnitID;
    QString FUnitName;
    QString FTypeName;
    QString FAddressText;
    // The text trimmed as an integer, read whenever the text is set.
    qint32 FAddressNumber = -1;
    bool FAddressIsNumber = false;
    void ReadAddressNumber();
    int FBroadcastAddress = 0;

    // Made with NewField; the first four nil for legacy units.
    TFieldInteger* FSystemAddress = nullptr;
    TFieldString* FConfigVersion = nullptr;
    TFieldBoolean* FSecurityEnabled = nullptr;
    TFieldAnsiString* FSecurityCode = nullptr;
    TFieldBoolean* FProgrammed = nullptr;
    TFieldString* FNote = nullptr;
    std::unique_ptr<IUnitNetworkInformation> FNetworkInformation;

    std::array<TFieldDynamic*, SubclassFieldSlotCount> FSubclassFields{};
    std::unique_ptr<TObjectBasic> FConnectionHistory;
    std::unique_ptr<TObjectBasic> FMappingContainer;
    std::unique_ptr<TObjectBasic> FN8IOList;
    std::unique_ptr<TObjectBasic> FRBXDescriptionList;

    int FExpiryPeriod = 0;
    QDateTime FExpiryStart;
    QDateTime FExpiryEnd;
    TConfigVersionRec FConfigVersionRec;
    QList<qint32> FSupportedConfigVersions;
    QString FLastConfigFolder;
    TProjectUnitNodes FUnitNodeParts;
    // The element FUnitNodeParts were found in.
    TXMLNode FUnitNodePartsElement;
    // While LoadFromDatabaseJustBound runs: the Note element of the parts.
    TXMLNode FJustBoundNote;
    bool FDataInProjectXML = false;
    bool FTreeNodeIsView = false;
};
