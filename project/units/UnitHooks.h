// What the units need of the subsystems built on them.
//
// The unit base and the project unit call on objects that later subsystems
// define: the network interfaces, mapping container, configuration document
// and connection history of N8 units, the legacy I/O and mapping lists, the
// model factory, the tree of the views and the dialogs of the main window.
// They reach each through a small interface declared here; the subsystem that
// defines the object implements the interface and installs its factory in
// UnitHooks() (or its dialogs with InstallUnitDialogs) when the program
// starts. Without a factory the unit simply has no such object, and without
// installed dialogs every question is answered as cancelled.
#pragma once

#include "foundation/objects/ViewFactories.h"
#include "foundation/xml/XMLBase.h"
#include "project/units/IORegisterTypes.h"
#include "project/units/UnitListInterface.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class IObjectInterface;
class ILegacyDriver;
class TUnitBase;
class TUnit;
class TUnits;

// ---- N8 units --------------------------------------------------------------------

// One IP interface of a unit.
class IUnitNetwork
{
public:
    virtual ~IUnitNetwork();
    virtual QString GetName() const = 0;
    // First octet most significant.
    virtual quint32 GetIPAddress() const = 0;
};

// The unit's list of network interfaces; the radio interface is "IPRadio0".
class IUnitNetworkInformation
{
public:
    virtual ~IUnitNetworkInformation();
    virtual int Count() const = 0;
    virtual IUnitNetwork* Network(int index) const = 0;
    virtual IUnitNetwork* FindByName(const QString& name) const = 0;
};

// The N8 mapping container as the unit base uses it; the container is also a
// TObjectBasic, which handles the model messages 1205 and 1574 and reads and
// writes the unit configuration XML.
class IUnitMappingContainer
{
public:
    virtual ~IUnitMappingContainer();
    virtual void UpdateMeshDestinationsFromUnit() = 0;
    virtual void UpdateMeshDestinationsFromProject() = 0;
    virtual int CountUnresolvedDestinations() const = 0;
    // 0 nothing to do, 2 no translation, else the dialog's result.
    virtual int SelectDestinationDevices(QObject* owner) = 0;
    virtual void AddTreeNodes(QObject* itemOwner, IViewTree* tree, TTreeNode* unitNode) = 0;
};

// The register lists of an N8 unit: its full register map, and a second
// list of the same registers without the floating-point ranges.
constexpr int IORegisterListFull = 0;
constexpr int IORegisterListSecond = 1;

// The N8 I/O list as the unit base asks it about registers; the list is also
// a TObjectBasic, which reads and writes the unit configuration XML.
class IUnitIORegisters
{
public:
    virtual ~IUnitIORegisters();
    // The register's description with the I/O point's name and the usage
    // count applied; a register no range holds has type 31.
    virtual TIORegisterDescription GetRegisterDescription(int address) const = 0;
    // The descriptions of a sub-unit's registers of the kinds, in the order of
    // the kinds, then those of the unit's RBX devices.
    virtual TIORegisterDescriptionArray GetSubUnitRegisterDescriptions(int subUnit,
                                                                       const TIOTypeBroadArray& kinds) const = 0;
    // The point's name at the address, else the register's own; empty when
    // none.
    virtual QString GetRegisterName(int address) const = 0;
    // The same without the point's name.
    virtual QString GetDefaultRegisterName(int address) const = 0;
    // The register count the lists and grids show for the address.
    virtual int GetRegisterCount(int address) const = 0;
    // The first range of the register map that holds the address.
    virtual bool FindAddressRange(int address, TIOAddressRestrictionRange& range) const = 0;
    // The ranges of one of the register lists (IORegisterListFull, ...).
    virtual TIOAddressRestrictionRangeArray GetAddressRanges(int list) const = 0;
};

// The passwords the connection history remembers.
class IConnectionPasswords
{
public:
    virtual ~IConnectionPasswords();
    virtual QString GetLastProgrammedPassword() const = 0;
    virtual void SetLastProgrammedPassword(const QString& password) = 0;
    virtual QString GetLastSuccessfulPassword() const = 0;
    virtual void SetLastSuccessfulPassword(const QString& password) = 0;
};

// The device information of a unit configuration file's root element.
struct TDeviceInfoRec
{
    QString DeviceName;
    QString ConfigVersionText;
    QString RadioIPAddressText;
    // Major version in the high byte, minor in the low byte.
    quint16 ConfigVersion = 0;
    bool VersionValid = false;
};

// The document of an N8 unit's configuration file.
class TUnitConfigDocument : public TXMLBase
{
public:
    // The root element's device information for the unit's product text.
    virtual TDeviceInfoRec ReadDeviceInfo(const QString& productText) const = 0;
};

// A load or program form of a unit: it is told the unit to compare with and
// loads its view before it is shown.
class IUnitLoadForm
{
public:
    virtual ~IUnitLoadForm();
    virtual void SetConnectedUnit(TUnitBase* unit) = 0;
    virtual void LoadView() = 0;
};

// ---- Legacy units ----------------------------------------------------------------

// A legacy unit's I/O list as the unit uses it.
class ILegacyIOList
{
public:
    virtual ~ILegacyIOList();
    // Deletes every I/O object with its row.
    virtual void DeleteAll() = 0;
    // Copies the list's rows for another unit ID.
    virtual void CopyToUnit(const QString& unitID) = 0;
    // Digital inputs and pulse counts re-read their paralysis from the unit.
    virtual void RefreshParalysis() = 0;
    // The I/O name at an I/O address, inputs left out; otherwise "#" and the
    // address, or empty text.
    virtual QString GetIONameAtAddress(int address) const = 0;
    // The number of I/O objects; none here.
    virtual int Count() const { return 0; }
    // Programs, or reads back, every I/O object through the driver the unit
    // holds for its run; each failure is shown. True when none failed.
    virtual bool ProgramAll(ILegacyDriver* driver);
    virtual bool LoadAll(ILegacyDriver* driver);
    // The unit's part of the compile check: problems go to the compile
    // window. Nothing here.
    virtual void CheckDatabaseErrors() {}

    // Register descriptions of the I/O points; the defaults answer as a list
    // without I/O.
    // The I/O whose I/O name is the text (a pin: the half of that name)
    // describes itself; cleared when none.
    virtual TIORegisterDescription DescribeRegisterOfIOName(const QString& name) const;
    // The I/O at the address describes itself (a pin: the half at the
    // address, the input half when both are); cleared when none.
    virtual TIORegisterDescription DescribeRegisterAtAddress(int address) const;
    // The descriptions of every I/O of the broad kinds, off points left out.
    virtual TIORegisterDescriptionArray GetRegisterDescriptions(const TIOTypeBroadArray& kinds) const;
    // The caption of the I/O at the address and its twin; empty for a pin
    // or nothing.
    virtual QString GetCaptionAtAddress(int address) const;
    virtual QString GetCaptionAtAddress2(int address) const;
    // The image index of the I/O at the address; -1 otherwise.
    virtual int GetImageIndexAtAddress(int address) const;
};

// A legacy unit's mapping list as the unit uses it.
class IUnitMapList
{
public:
    virtual ~IUnitMapList();
    // The 240C register image list.
    virtual bool IsGatewayImage() const = 0;
    // A plain mapping list (or one derived from it), whose mappings a copy
    // of the unit takes over.
    virtual bool IsPlainMappingList() const = 0;
    virtual void DeleteAllMappings(bool releaseGatewayLinks) = 0;
    virtual void CopyMappingsFromUnit(const QString& unitID) = 0;
    // Some mapping ends in a 240C gateway.
    virtual bool HasGatewayDestination() const = 0;
    virtual bool ReferencesUnit(const TUnit* unit) const = 0;
    virtual void RemoveReferencesToUnit(const TUnit* unit) = 0;
    virtual void ResolveAllUnitRefs() = 0;
    // Every mapping registers its destination output as in use.
    virtual void MarkOutputsInUse() = 0;
    // The unit ID of the first hop of a route that names no known unit;
    // empty when none.
    virtual QString FindUnknownRouteUnit() const = 0;
    // 240C image lists: re-key the gateway images to the address word.
    virtual void RenameGatewayConfigFiles(quint16 addressWord) = 0;
    // 240C image lists: replace the gateway image by one of the protocol type.
    virtual void ChangeGatewayConfig(int protocolType) = 0;

    // The number of mappings; none here.
    virtual int Count() const { return 0; }
    // Programs the mappings into the unit through the driver the unit holds
    // for its run, or reads them back from it (replacing the list only when
    // the whole read succeeded). True when nothing failed; nothing to do
    // here.
    virtual bool ProgramMappings(ILegacyDriver* driver);
    virtual bool ReadMappings(ILegacyDriver* driver);

    // Answers of the lists that keep such mappings; none here.
    // Some mapping names the unit address (as its destination or on its
    // route).
    virtual bool ReferencesAddress(int address) const;
    // 240C image lists: the remote of the address reference ("#" and the
    // address), when there is one, takes the output channel count; false
    // only when a remote exists and cannot take that many.
    virtual bool RemoteTakesChannels(const QString& remoteReference, int channelCount);
    // A mapping to the destination reference along the repeater path.
    virtual bool HasMappingWithPath(const QString& destination, const QStringList& path) const;
    // The list's part of the compile check.
    virtual void CheckCompile() {}
};

using TMapListClass = std::function<std::unique_ptr<IUnitMapList>(TUnit& unit)>;

// ---- Views and dialogs -------------------------------------------------------------

// The project tree as units build their branch of it.
class IProjectTree : public IViewTree
{
public:
    // A new untitled node in front of `before`.
    virtual TTreeNode* InsertNodeBefore(TTreeNode* before) = 0;
    virtual void SetNodeCaption(TTreeNode* node, const QString& caption) = 0;
};

// The "I/O Selector" dialog of a unit: one page per register range, on which
// the user picks the first register of a block. Flags are set before pages
// are added.
class IUnitIOSelectorForm : public IViewForm
{
public:
    // Registers in use do not make a selection invalid.
    virtual void SetIgnoreUsedRegisters(bool ignore) = 0;
    // A selection whose only fault is registers in use is acceptable.
    virtual void SetAllowUsedRegisters(bool allow) = 0;
    // One page per range of the unit's register list whose data type is in
    // the set and whose direction matches.
    virtual void AddPagesForUnitRanges(const TDataTypeArray& dataTypes, int direction, int list) = 0;
    virtual void AddPagesForRanges(const TIOAddressRestrictionRangeArray& ranges) = 0;
    // The register the edited object holds now (-1 none).
    virtual void SetCurrentAddress(int address) = 0;
    // Selects the block of `count` registers from the address on the page
    // that holds it.
    virtual void SelectAddressAndCount(int address, int count) = 0;
    // The chosen first register; -1 when none.
    virtual int SelectedAddress() const = 0;
};

// The dialogs of the main window the units open.
class IUnitDialogs
{
public:
    virtual ~IUnitDialogs();
    // The address picker: mode 0 any, 1 radio, 2 serial; `count` addresses
    // from the picked base; true on OK with the base in `address`.
    virtual bool PickUnitAddress(TUnit* unit, int mode, int count, bool newUnit, int& address) = 0;
    // A whole number in minimum..maximum; true on OK.
    virtual bool InputNumber(const QString& title, const QString& prompt, int& value, int minimum, int maximum) = 0;
    // The communications monitor closes before a unit is deleted ("Monitor
    // Comms Form will be closed. Continue?"); false keeps the unit.
    virtual bool CloseCommsMonitorForDelete() = 0;
    // The broadcast unit selector shown modally; its modal result.
    virtual int ShowBroadcastUnitSelector(QObject* owner, TUnitBase* unit) = 0;
};

// The dialogs installed by the main window; until then one that cancels
// every question (and lets a deletion go on).
IUnitDialogs& UnitDialogs();
// Installs dialogs (the caller keeps them) and answers the previous ones;
// nullptr restores the default.
IUnitDialogs* InstallUnitDialogs(IUnitDialogs* dialogs);

// ---- Factories ------------------------------------------------------------------------

// The project's address list of a unit (TAddresses), loaded from its rows.
std::unique_ptr<IUnitAddresses> CreateUnitAddresses(TUnit& unit);

struct TUnitHooks
{
    std::function<std::unique_ptr<IUnitNetworkInformation>(TUnitBase& unit)> CreateNetworkInformation;
    std::function<std::unique_ptr<TUnitConfigDocument>(QObject* owner)> CreateConfigDocument;
    // The model factory: a unit of the class for the type name, not yet
    // created as new or loaded.
    std::function<std::unique_ptr<TUnitBase>(const QString& typeName, IObjectInterface* owner)> CreateUnitOfType;
    // A legacy unit's address list, loaded from the unit's Address rows;
    // the project's own address list (TAddresses) unless replaced.
    std::function<std::unique_ptr<IUnitAddresses>(TUnit& unit)> CreateAddressList = &CreateUnitAddresses;
    std::function<std::unique_ptr<ILegacyIOList>(TUnit& unit, bool newUnit)> CreateLegacyIOList;
    // The plain mapping list class.
    TMapListClass MapsClass;
    // The step of the project load that reads the Rmts240c, Maps240c and
    // Mapping rows into the units' mapping lists; the legacy mapping model
    // fills it. It advances the unit list's mapping progress once per
    // Maps240c and Mapping row (TUnits::StepMappingLoad).
    std::function<void(TUnits& units)> LoadMappingRows;
    // The model factory's unit type code of a model text (0 for unknown) and
    // its radio and serial node type tests; without them every model is
    // neither, and so listed as both radio and serial model.
    std::function<int(const QString& model)> UnitTypeCodeForModel;
    std::function<bool(int code)> IsRadioNodeTypeCode;
    std::function<bool(int code)> IsSerialNodeTypeCode;
    // The tree item of a unit node whose item is a view, and the list row of
    // units.
    const TTreeViewItemClass* UnitTreeNodeClass = nullptr;
    const TListViewItemClass* UnitListRowClass = nullptr;
    // The frame that shows the project's unit list (the destination list).
    const TFrameViewClass* UnitListFrameClass = nullptr;
    // The I/O selector of a unit, owned by the caller.
    std::function<std::unique_ptr<IUnitIOSelectorForm>(QObject* owner, TUnitBase& unit)> CreateIOSelectorForm;
};

TUnitHooks& UnitHooks();
