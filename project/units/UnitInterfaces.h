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
#include "foundation/services/Seam.h"
#include "foundation/xml/XMLBase.h"
#include "project/folder/ProjectTables.h"
#include "project/units/IORegisterTypes.h"
#include "project/units/UnitListInterface.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;
class ILegacyDriver;
class TMapping;
class TObjectBasic;
class TUnitBase;
class TUserConfig;
class TUnit;
class IUnitReport;
class IUnitIOListView;
class IProjectTree;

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

    // Lookups of the unit's I/O; the defaults find nothing.
    // The I/O whose name is the text (a pin: the half of that name).
    virtual TObjectBasic* FindIOObjectByName(const QString& name) const;
    // As FindIOObjectByName, but a pin answers the half asked for.
    virtual TObjectBasic* FindIOObjectByNameAndKind(const QString& name, bool input) const;
    // The caption a mapping shows for an I/O: of the I/O at the address, or
    // of the I/O of that name (a pin: its input half's caption); empty when
    // there is none.
    virtual QString GetDisplayCaptionAtAddress(int address) const;
    virtual QString GetDisplayCaptionOfName(const QString& name) const;
    // The I/O address of the name; -1 when none has it.
    virtual int AddressOfIOName(const QString& name) const;
    // The pulse count of that number; nil when none.
    virtual TObjectBasic* FindPulseCount(int number) const;
    // The fast-pin and shaft-encoder flags of the pulse count of that
    // number; false when there is none.
    virtual bool GetPulseCountFlags(int number, bool& fastPin, bool& shaftEncoder) const;
    // Sets them (the shaft-encoder flag only when asked).
    virtual void SetPulseCountFlags(int number, bool fastPin, bool setShaftEncoder, bool shaftEncoder);
    // The unit's set points in the view (multi-select).
    virtual void FillSetpointList(IUnitIOListView& view);
    // The set-point dialog for the view's selected rows; 2 when none is
    // selected or the dialog was cancelled.
    virtual int EditSelectedSetpoints(IUnitIOListView& view);
    // The I/O sections of the unit configuration report.
    virtual void AddToReport(IUnitReport& report) const;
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
    // Adds the images whose records are kept under the unit's address word
    // (a 240C gateway's configuration, block sensitivity and block mapping
    // images); none here.
    virtual void CollectAddressKeyedImages(QList<TUserConfig*>& images) const;
    // 240C image lists: replace the gateway image by one of the protocol type.
    virtual void ChangeGatewayConfig(int protocolType) = 0;

    // Answers of the lists that keep such mappings; none here.
    // Some mapping names the unit address (as its destination or on its
    // route).
    virtual bool ReferencesAddress(int address) const;
    // 240C image lists: whether the remote of the address reference ("#"
    // and the address), when there is one, could take the output channel
    // count; false only when a remote exists and cannot take that many. It
    // only asks: the remote keeps its count.
    virtual bool RemoteTakesChannels(const QString& remoteReference, int channelCount) const;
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
    // The same with the row as the project load read it, whose texts the
    // list may take; by default the row is read again (LoadMappingRow).
    virtual void LoadMappingRecord(int rowIndex, TMappingsRecord&& record);

    // The number of mappings; none here.
    virtual int Count() const { return 0; }
    // Programs the mappings into the unit through the driver the unit holds
    // for its run, or reads them back from it (replacing the list only when
    // the whole read succeeded). True when nothing failed; nothing to do
    // here.
    virtual bool ProgramMappings(ILegacyDriver* driver);
    virtual bool ReadMappings(ILegacyDriver* driver);

    // 240C image lists: the image written into the gateway module through
    // the project's COM port, or read back from it; false here.
    virtual bool ProgramGatewayModule();
    virtual bool LoadGatewayModule(bool newUnit);

    // The finders and the new mapping the unit's forwarding operations use;
    // the defaults find nothing and add nothing.
    // A new IO mapping with these values; nil when the list takes none.
    virtual TMapping* AddIOMapping(const QString& sourceIOName, const QStringList& repeaters,
                                   const QString& destinationRef, const QString& destinationIOName, bool invert);
    // A mapping to the destination and I/O along the repeaters ("-1" none).
    virtual bool HasMappingOnRoute(const QString& destinationRef, const QString& destinationIOName,
                                   const QStringList& repeaters) const;
    // The repeater path of the first mapping to the destination; false when
    // none goes there.
    virtual bool GetRepeaterPathTo(const QString& destinationRef, QStringList& path) const;
    // The mapping list's rows of the mapping report ("None" without any).
    virtual void AddToReport(IUnitReport& report) const;
    // 240C image lists: their sections of the unit configuration report,
    // and their configuration nodes under the unit's tree node. Nothing
    // here.
    virtual void AddToUnitReport(IUnitReport& report) const;
    virtual void AddConfigTreeNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* unitNode);
};

// ---- Views and dialogs -------------------------------------------------------------

// The project tree as units build their branch of it.
class IProjectTree : public IViewTree
{
public:
    // A new untitled node in front of `before`.
    virtual TTreeNode* InsertNodeBefore(TTreeNode* before) = 0;
    virtual void SetNodeCaption(TTreeNode* node, const QString& caption) = 0;
    // The node's picture, and the one it shows while selected (-1: the same).
    virtual void SetNodeImages(TTreeNode* node, int imageIndex, int selectedIndex) = 0;
    // What a legacy unit's node stands for: the unit, or its mapping list.
    virtual void SetNodeUnit(TTreeNode* node, TUnit* unit) = 0;
    virtual void SetNodeMappings(TTreeNode* node, IUnitMapList* maps) = 0;
};

// A list view of a unit's I/O (the set points of the main window's unit
// page) as the unit fills it and edits its selection.
class IUnitIOListView
{
public:
    virtual ~IUnitIOListView();
    virtual void SetMultiSelect(bool multiSelect) = 0;
    // The selected rows in row order.
    virtual QList<int> SelectedRows() const = 0;
    // Selects the row alone and scrolls it into view.
    virtual void SelectAndShow(int row) = 0;
};

// The unit configuration report ("Unit Summary") or the mapping report
// ("Mapping Summary") of a unit, as the unit fills it; the report engine of
// the main window implements it (together with the row setters of the
// legacy I/O and mapping sections).
class IUnitReport
{
public:
    virtual ~IUnitReport();
    // False when the report cannot prepare itself.
    virtual bool Prepare() = 0;
    virtual void SetHeading(const QString& projectName, const QString& unitName) = 0;
    virtual void SetTitle(const QString& title) = 0;
    // A detail row (label and value) of the configuration report.
    virtual void AddDetailRow(const QString& label, const QString& value) = 0;
    // A named text field of the report's layout.
    virtual void SetField(const QString& name, const QString& value) = 0;
    // Shows the report (preview) and answers when it is closed.
    virtual void Show() = 0;
};

// The main window's report engine and read-inputs dialog; empty members
// stand for a program without them (reports cannot be prepared, the dialog
// is not shown).
struct TUnitForms
{
    std::function<std::unique_ptr<IUnitReport>()> CreateUnitReport;
    std::function<std::unique_ptr<IUnitReport>()> CreateMappingReport;
    // The read-inputs dialog for the unit, shown modally.
    std::function<void(TUnit& unit)> ShowReadInputs;
    // The short beep that ends a run on a unit.
    std::function<void(int frequency, int milliseconds)> Beep;
};
TSeam<TUnitForms>& UnitFormsSeam();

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
