// The legacy mapping list of a 240-C kind gateway and its I/O register image.
//
// A 240-C or 240-G gateway holds a 16-bit register image that a fieldbus
// master reads and writes; remote radio units reach it through the gateway's
// mappings: an input of a remote unit goes into an image location (IP), an
// image location goes to an output of a remote unit (OP). TMaps240c owns the
// gateway's remote routes (TRmt240c, each owning the mappings on it, plus one
// placeholder), the bookkeeping of the image (locations taken, register
// usage by radio mappings, block mappings and the fieldbus, the extra unit
// addresses the gateway lends its remotes), the gateway configuration image
// and block mappings image, and the gateway's serial link. It writes the
// whole configuration into the module as S1 records and reads it back.
//
// The three tables are not stored: they are rebuilt from the mappings each
// time the mappings load or are read back.
#pragma once

#include "foundation/services/ModuleLink.h"
#include "legacy/SRecordImage240c.h"
#include "legacy/image240c/GatewayImages.h"
#include "legacy/image240c/RegisterSelection.h"
#include "legacy/mappings/Maps.h"
#include "project/images/UserConfigObject.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class ILegacyStaticReport;
class TMap240c;
class TRmt240c;
class TTreeNode;

// No free image location: "Error: Out of I/O Registers".
class EOutOfImageLcns : public Exception
{
public:
    EOutOfImageLcns();
};
// The gateway must change its address before a virtual address can be
// added (raised without a message after the user agreed).
TARVIX_DECLARE_EXCEPTION(EChangeAddress, Exception)

// What the 240C model asks of the main window beyond the legacy host; every
// member may be empty.
struct T240cHost
{
    // Finds a node of the project tree as the tree is when it is called; nil
    // when the node is gone.
    using TNodeFinder = std::function<TTreeNode*()>;
    // The node selected in the project tree; nil none.
    std::function<TTreeNode*()> SelectedNode;
    // What the selected node stands for, kept as a finder of that node: the
    // tree may make its nodes anew before the node is wanted again.
    std::function<TNodeFinder()> RememberSelectedNode;
    std::function<void(TTreeNode* node)> SelectNode;
    // The node showing the unit; nil when it is not in the tree.
    std::function<TTreeNode*(TUnit* unit)> UnitNode;
    // Adds a child node with caption, image indices and the list as data.
    std::function<TTreeNode*(TTreeNode* parent, const QString& caption, int image, int selectedImage, TMaps240c* data)>
        AddChildNode;
    // Whether the node's data is the list.
    std::function<bool(TTreeNode* node, TMaps240c* data)> NodeShowsList;
    std::function<void(TTreeNode* node)> DeleteNode;
    // Collapses and expands the node again (its children are rebuilt).
    std::function<void(TTreeNode* node)> RefreshNode;
    // Reloads every unit's mappings (after the gateway changed address).
    std::function<void()> ReloadMappings;
    // Rebuilds the unit's tree node after a configuration came from the
    // module.
    std::function<void(TUnit* unit)> RefreshUnitView;
};
TSeam<T240cHost>& T240cHostSeam();

class TMaps240c : public TMappings,
                  public IUserConfigMap,
                  public IRegisterSelection,
                  public ILegacyModuleTarget,
                  public I240cImageBuilder
{
public:
    static constexpr int LocationCount = 4800;
    static constexpr int RegisterCount = 10000;
    static constexpr int RadioPages = 48;
    static constexpr int RadioPages240G = 45;
    static constexpr int AllPages = 100;
    static constexpr int MaxRunLength = 50;
    static constexpr int HighestRadioAddress = 95;

    // Loads nothing but the placeholder; makes the serial link and the
    // gateway images (the configuration of the unit's protocol type).
    explicit TMaps240c(TUnit& unit);
    ~TMaps240c() override;

    static TMaps240c* AsMaps240c(IUnitMapList* list) { return dynamic_cast<TMaps240c*>(list); }
    static TMaps240c* Of(const TUnit* unit);

    // ---- Remotes ------------------------------------------------------------------------------
    int RemoteCount() const { return int(FRemotes.size()); }
    TRmt240c* Remote(int index) const { return FRemotes.at(std::size_t(index)).get(); }
    // The real remotes (the placeholder left out), in list order.
    QList<TRmt240c*> RealRemotes() const;
    TRmt240c* Placeholder();
    int PlaceholderIndex();
    TRmt240c* AppendRemote(std::unique_ptr<TRmt240c> remote);
    void AddToPlaceholder(std::unique_ptr<TMap240c> mapping);
    bool IndexOfRoute(const TRmts240cRecord& route, int& index) const;
    bool FindRemoteMatching(const TRmts240cRecord& route, bool withGatewayAddress, int& index) const;
    // The mapping goes into the remote serving the route (gateway address
    // included); false (the mapping handed back) when none does.
    bool AddToRemoteOfRoute(const TRmts240cRecord& route, std::unique_ptr<TMap240c>& mapping, TRmt240c*& remote);
    TRmt240c* FindRemoteByAddress(const QString& reference) const;
    // The index of the remote (placeholder skipped) whose remote unit has
    // the address; false when none has.
    bool IndexOfRemoteUnit(const QString& addressText, int& index) const;
    // The route of a mapping: local, gateway and remote address of its
    // remote (empty in the placeholder) and its repeaters 1..4, normalised.
    static TRmts240cRecord RouteOfMapping(const TMap240c& mapping);
    TRmt240c* FindRemoteByGatewayAddress(const QString& addressText) const;
    TRmt240c* FindRemoteByID(const QString& id) const;
    bool HasMapRecord(const TMaps240cRecord& row);
    bool FindOtherMapAtLocation(const TMap240c* mapping, TMap240c*& other) const;
    bool DropEmptyRemote(TRmt240c* remote);
    void RemoveUnitFromRemotes(const QString& id, TUnit* unit);
    // A unit leaves the project: the routes that name it by its ID, as their
    // remote unit or a repeater, name it by the reference (its address)
    // instead, and so do the mappings on them.
    void ReplaceUnitInRoutes(const QString& id, const QString& reference);
    void PropagateStartupPoll(TRmt240c* remote);
    void PropagateCommsFailPoll(TRmt240c* remote);
    void PropagateTimer(TMap240c* mapping);
    void SetTimerOfLocation(TMap240c* mapping) { PropagateTimer(mapping); }
    int CountNoAckRemotes() const;
    // Every mapping of every remote, the placeholder's last.
    QList<TMap240c*> AllMappings() const;
    TMap240c* FindMappingByID(const QString& id) const;

    // ---- Image locations --------------------------------------------------------------------
    QString FindFreeImageLocation(int start) const;
    QString FirstFreeImageLocation() const { return FindFreeImageLocation(0); }
    void UseImageLocation(const QString& location, bool isOutput);
    void FreeImageLocation(const TMap240c* mapping);
    bool IsLocationFree(int n) const;
    bool IsOutputLocation(int n) const;
    static bool IsValidRegisterNumber(int n) { return n >= 0 && n < RegisterCount; }
    static bool IsValidRegisterText(const QString& text);
    // The whole number a text of the gateway dialogs holds, blanks around it
    // ignored; -1 when it holds none.
    static int NumberOfText(const QString& text);
    quint8 RegisterUsage(int n) const;
    int RegisterUsageCount(int n) const;
    // Sets (clears) a usage bit of the registers first .. first + count - 1;
    // registers outside the image are left out, with a warning (once per
    // call) naming the range.
    void MarkRegisterUsage(int first, int count, quint8 bit);
    void ClearRegisterUsage(int first, int count, quint8 bit);
    // Called by the mappings when they enter or leave a real remote or change
    // their location: keeps the index of mappings by location.
    void MappingEntered(TMap240c* mapping);
    void MappingLeft(TMap240c* mapping);
    void LocationChanging(TMap240c* mapping, const QString& newLocation);

    // ---- Picking a register -------------------------------------------------------------------
    bool CheckRegisterRange(const QString& text, int runLength, int usageMode, int& number);
    int GetLastSelectedUsage() const { return FLastSelectedUsage; }

    // ---- Virtual addresses -------------------------------------------------------------------
    bool AllocateVirtualAddress(int start, int& address);
    void AddSpareAddress();
    bool AssignVirtualAddress(std::unique_ptr<TMap240c>& mapping, TRmt240c*& remote, const QString& sourceUnitRef);
    bool PlaceUnderRemote(std::unique_ptr<TMap240c>& mapping, const TMaps240cRecord& mappingRecord,
                          const TRmts240cRecord& route, const QString& sourceUnitRef, TMap240c*& placed);

    // ---- Linking remote units' mappings ---------------------------------------------------------
    TMap240c* LinkInputMapping(TMapping* remoteMapping, const QString& location, QString& channel);
    void LinkOutputMapping(const TRmts240cRecord& route, const QString& channel, const QString& location,
                           QString& gatewayAddress, QString& channelOut);
    bool FindMapForMapping(TMapping* remoteMapping, TMap240c*& map) const;
    // Deletes the link of a remote mapping; false when it has none. A link
    // whose channel another mapping of the list names too stays for that
    // one.
    bool UnlinkInputMapping(TMapping* remoteMapping);
    bool FindMapForRoute(const TRmts240cRecord& route, const QString& channel, TMap240c*& map) const;
    int FindInputLocation(int remoteAddress, const QList<int>& path, int gatewayAddress, int channel) const;
    static TRmts240cRecord RouteRecordOfMapping(const TMapping* remoteMapping);
    // count-1 further mappings like the template on the next free locations.
    // Raises EChangeAddress, with the mapping it was making deleted, when the
    // destination gateway must move to a spare address first.
    void AddRegisterMappings(TMap240c* templateMapping, const QString& destinationIONumber, int count);

    // ---- TMappings and IUnitMapList -------------------------------------------------------------
    int Count() const override;
    TMapping* MappingAt(int index) const override;
    void FillListView(ILegacyListView& view) override;
    void FillListViewInOrder(ILegacyListView& view, const QList<TMapping*>& ordered) override;
    bool IsGatewayImage() const override { return true; }
    bool IsPlainMappingList() const override { return false; }
    void DeleteAllMappings(bool releaseLinks) override;
    void CopyMappingsFromUnit(const QString&) override {}
    bool HasGatewayDestination() const override;
    bool ReferencesUnit(const TUnit* unit) const override;
    void RemoveReferencesToUnit(const TUnit* unit) override;
    void ResolveAllUnitRefs() override;
    void MarkOutputsInUse() override;
    QString FindUnknownRouteUnit() const override { return {}; }
    void CollectAddressKeyedImages(QList<TUserConfig*>& images) const override;
    void ChangeGatewayConfig(int protocolType) override;
    bool ReferencesAddress(int address) const override;
    bool RemoteTakesChannels(const QString& remoteReference, int channelCount) const override;
    bool HasMappingWithPath(const QString& destination, const QStringList& path) const override;
    // A gateway mapping to the destination and I/O over the first four
    // repeaters ("-1" where missing), as FindByRoute finds it.
    bool HasMappingOnRoute(const QString& destinationRef, const QString& destinationIOName,
                           const QStringList& repeaters) const override;
    void LoadRemoteRow(const TRmts240cRecord& record) override;
    bool TakeImageMappingRow(const TMaps240cRecord& record) override;
    // The gateway is written by ProgramModule and read by LoadModule.
    bool ProgramMappings(ILegacyDriver*) override { return false; }
    bool ReadMappings(ILegacyDriver*) override { return false; }

    // The other list operations of a mapping list.
    void LoadMappings();
    TMap240c* AddNewMapping(int rowNumber, const QString& sourceUnit);
    int AddNewMappingToView(ILegacyListView& view, const QString& sourceUnit);
    TMap240c* AddMappingFromValues(TMappingKind kind, const QString& sourceIOName, const QStringList& repeaters,
                                   const QString& ignoredText, const QString& destinationRef,
                                   const QString& destinationIOName, bool invert, bool acknowledge);
    // The gateway as the source of a unit's mapping: the image location
    // ("#" and its number) goes out to the destination's I/O along the
    // repeaters as an output mapping, acknowledged unless the destination
    // only receives. Nil when the source names no location of the radio
    // image or the route has more than four repeaters.
    TMapping* AddIOMapping(const QString& sourceIOName, const QStringList& repeaters, const QString& destinationRef,
                           const QString& destinationIOName, bool invert) override;
    void DeleteMappingByID(const QString& id);
    void DeleteMappingByRow(int row);
    TMap240c* FindByRoute(const QString& destination, const QString& destinationIO, const QString& r1,
                          const QString& r2, const QString& r3, const QString& r4) const;
    TRmt240c* FindByDestinationAndPath(const QString& destinationRef, const QStringList& path) const;
    TRmt240c* FindByDestinationAddressAndPath(int address, const QStringList& path, int& index, int start) const;
    bool ReferencesUnitText(const QString& reference) const;
    bool FindMappingReferencingUnit(const TUnit* unit, TMap240c*& mapping) const;
    bool FindMappingReferencingAddress(const QString& addressText, TMap240c*& mapping) const;
    // The rows of the mapping report: one "None" row without any remote,
    // else every remote's (input mappings give none).
    void FillMappingReport(ILegacyMappingReport& report) const;
    void FillLinkMappingsView(ILegacyListView& view);
    void FillOutputTimesView(ILegacyListView& view);
    void FillInputTimesView(ILegacyListView& view);
    void FillOutputTimesReport(ILegacyStaticReport& report) const;
    void FillInputTimesReport(ILegacyStaticReport& report) const;
    // The I/O sections of the unit configuration report: the update times of
    // the output mappings and the drop times of the input mappings in the
    // two register sections, "Not available for this unit type" in the
    // seven others.
    void FillUnitReport(ILegacyStaticReport& report) const;
    // The unit's reports ask the list through their own report objects,
    // which are also the row setters (ILegacyMappingReport,
    // ILegacyStaticReport).
    void AddToReport(IUnitReport& report) const override;
    void AddToUnitReport(IUnitReport& report) const override;

    // ---- Unlinked inputs ------------------------------------------------------------------------
    bool HasUnlinkedInputs() const { return FUnlinkedInputs; }
    // The first unlinked input of the gateway adds the "UnKnown Mappings"
    // node and warns.
    void NoteUnlinkedInput();
    void ForgetRememberedNode() { FRememberedNode = nullptr; }
    // The tree's "UnKnown Mappings" node went with the gateway's other nodes
    // when they were made again: the next unlinked input adds it again.
    void ForgetLinkMappingsNode() { FUnlinkedInputs = false; }

    // ---- Gateway images -------------------------------------------------------------------------
    int StoredConfigType() const;
    int ReadBackConfigType();
    void CreateGatewayConfig(bool fromModule);
    I240cOwnedImage* GetGatewayConfig() const { return FGatewayConfig.get(); }
    I240cOwnedImage* GetBlockMappings() const { return FBlockMappings.get(); }
    TUserConfig* GetGatewayImage() const;
    void AddConfigTreeNodes(IUserConfigTree& tree, TTreeNode* node);
    // The unit's tree asks for the images' nodes under the unit's node (a
    // tree that cannot hold images gets none).
    void AddConfigTreeNodes(QObject* itemOwner, IProjectTree* tree, TTreeNode* unitNode) override;

    // ---- Programming and reading ----------------------------------------------------------------
    bool SetSerialPort(int port);
    QString ModuleTypeText() const;
    // The real remotes by sort key; two remotes with one key raise the
    // sorted list's duplicate error (nothing is written then).
    QList<TRmt240c*> SortedRemotes() const;
    QStringList BuildConfigurationLines();
    bool ProgramModule(int port);
    bool LoadModule(int port, bool asNewUnit);
    // The unit's Program Unit and Load Unit: ProgramModule and LoadModule
    // through the project's COM port.
    bool ProgramGatewayModule() override;
    bool LoadGatewayModule(bool newUnit) override;
    // The header of lines read from the module: the gateway's check of the
    // connected unit's address, then the system address and the unit
    // address. False when the read is not to be taken.
    bool ApplyModuleHeader(const QStringList& lines, bool asNewUnit);
    bool ApplyReadConfiguration(const QStringList& lines, bool asNewUnit);

    // ---- IUserConfigMap --------------------------------------------------------------------------
    IUserConfigUnit* GetGatewayUnit() const override;
    IModuleLink* GetSerialLink() const override { return FSerialLink.get(); }
    bool CheckRegisterControl(QString& text, int runLength, int usageMode) override;
    int GetSelectedLocationUsage() const override { return FLastSelectedUsage; }

    // ---- ILegacyModuleTarget ------------------------------------------------------------------------
    bool Is240G() const override;
    void CheckFirmwareFeatures(double firmwareVersion) override;

    // ---- IRegisterSelection ---------------------------------------------------------------------------
    TRegisterDialogLayout PrepareDialog(const TRegisterDialogState& state) override;
    QString PageCaption(int page) const override;
    QStringList PageCells(int page, bool blank) const override;
    TColourMask GetLocationColours(int location, const TRegisterDialogState& state) const override;
    QList<QPair<int, QString>> DeselectCells(int location, const TRegisterDialogState& state) const override;
    TSelectionDetails SelectionDetails(int location, const TRegisterDialogState& state) override;
    int PageCount(int usageMode) const override;
    int MaxRegistersPerMapping() const override { return MaxRunLength; }

    // ---- I240cImageBuilder (the read-back of the gateway) ----------------------------------------------
    bool IsImageLocationKept(int location) const override;
    void AddRemote(const T240cDecodedRemote& remote) override;
    void AddMapping(const T240cDecodedMapping& mapping) override;
    void Commit() override;
    void Discard() override;

private:
    friend class TRmt240c;
    friend class TMap240c;
    void ClearTables();
    std::unique_ptr<TRmt240c> TakeRemote(TRmt240c* remote);
    // Linking after the route is known (LinkInputMapping, LinkOutputMapping).
    // The channel of a new link is the one the remote mapping names when
    // `takeNamedChannel` and that channel is free, else the route's first
    // free channel.
    TMap240c* LinkNewInput(const TRmts240cRecord& route, const QString& location, TMapping* remoteMapping,
                           const QString& sourceUnitRef, bool takeNamedChannel = true);
    // The channels of the route that other mappings of the remote mapping's
    // list name: a mapping whose link was taken away still holds its
    // channel until it is linked again or changed.
    QList<int> ChannelsNamedByOthers(const TRmts240cRecord& route, const TMapping* remoteMapping) const;
    void BuildLines(QStringList& lines, const QList<TRmt240c*>& sorted, int systemAddress);
    // Whether the gateway may take the address the module's header names
    // (another unit's address is refused with its message).
    bool AcceptsConnectedAddress(const QString& header, bool asNewUnit);
    // The header's system address and unit address taken.
    bool ApplyHeaderAddresses(const QString& header, bool asNewUnit);
    // The staging of a read-back: the decoded remotes with their mappings.
    struct TStaging
    {
        struct TRemote
        {
            T240cDecodedRemote Remote;
            QList<T240cDecodedMapping> Mappings;
        };
        QList<TRemote> Remotes;
        bool Complete = false;
    };

    std::array<quint8, LocationCount> FLocationUsed{};
    std::array<quint8, LocationCount> FOutputUse{};
    std::array<quint8, RegisterCount> FUsage{};
    QHash<QString, QList<TMap240c*>> FByLocation;
    bool FUnlinkedInputs = false;
    // The node selected when "UnKnown Mappings" was added, selected again
    // once the mappings are listed.
    T240cHost::TNodeFinder FRememberedNode;
    std::unique_ptr<I240cOwnedImage> FGatewayConfig;
    std::unique_ptr<I240cOwnedImage> FBlockMappings;
    std::unique_ptr<IModuleLink> FSerialLink;
    int FSerialPort = 0;
    int FLastSelectedUsage = -1;
    std::vector<std::unique_ptr<TRmt240c>> FRemotes;
    std::unique_ptr<TStaging> FStaging;
};
