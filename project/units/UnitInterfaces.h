// The objects a unit works with that other classes provide.
//
// The unit base and the project unit call on objects that later subsystems
// define: the network interfaces, mapping container, configuration document,
// register map and connection history of N8 units, the legacy I/O and
// mapping lists, the views' tree and forms. They reach each through a small
// interface declared here. Which object a unit has is the unit class's
// choice: a virtual of TUnitBase or TUnit that answers none here and that the
// class providing the object overrides (CreateNetworkInformation,
// CreateConfigDocument, GetN8IORegisters, GetConnectionPasswords,
// CreateLoadForm, CreateInputOutputs, CreateMaps, ...).
#pragma once

#include "foundation/objects/ViewFactories.h"
#include "foundation/xml/XMLBase.h"
#include "project/folder/ProjectTables.h"
#include "project/units/IORegisterTypes.h"
#include "project/units/UnitListInterface.h"

#include <QString>

#include <memory>

class QObject;
class ILegacyDriver;
class TUnitBase;
class TUnit;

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
class IUnitLoadForm : public IViewForm
{
public:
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

    // The project load hands the list the rows of the mapping tables that
    // are its own (TUnits::LoadAllMappings); the defaults take none.
    // A gateway route of the Rmts240c table whose gateway is the unit.
    virtual void LoadRemoteRow(const TRmts240cRecord& record);
    // An image mapping of the Maps240c table: taken (true) when a remote of
    // the list takes it.
    virtual bool TakeImageMappingRow(const TMaps240cRecord& record);
    // The mapping in that live row of the Mapping table, whose FRMADDR is
    // the unit.
    virtual void LoadMappingRow(int rowIndex);

    // The number of mappings; none here.
    virtual int Count() const { return 0; }
    // Programs the mappings into the unit through the driver the unit holds
    // for its run, or reads them back from it (replacing the list only when
    // the whole read succeeded). True when nothing failed; nothing to do
    // here.
    virtual bool ProgramMappings(ILegacyDriver* driver);
    virtual bool ReadMappings(ILegacyDriver* driver);
};

// ---- Views and dialogs -------------------------------------------------------------

// The project tree as units build their branch of it.
class IProjectTree : public IViewTree
{
public:
    // A new untitled node in front of `before`.
    virtual TTreeNode* InsertNodeBefore(TTreeNode* before) = 0;
    virtual void SetNodeCaption(TTreeNode* node, const QString& caption) = 0;
};

// The "I/O Selector" dialog of a unit (the form class the views register as
// "TForm_ViewUnitIOSelector", made for the unit): one page per register
// range, on which the user picks the first register of a block. Flags are
// set before pages are added.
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

// The project's address list of a unit (TAddresses), loaded from its rows.
std::unique_ptr<IUnitAddresses> CreateUnitAddresses(TUnit& unit);
