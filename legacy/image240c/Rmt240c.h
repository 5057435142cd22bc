// One remote route of a 240-C kind gateway.
//
// The gateway reaches each remote unit over one radio route: the gateway
// address at which the route ends (T240CADDR), the remote unit (REMOTEADDR)
// and up to four store-and-forward repeaters between them (SANDF1, nearest
// the gateway, .. SANDF4). TRmt240c is such a route as the gateway keeps it:
// one row of the project's Rmts240c table, the gateway's mappings that use
// the route (TMap240c, owned), and the table of the remote's channels 1..256
// under which the remote unit's input mappings address the gateway.
//
// SENDCOMMS is stored inverted: false exactly while the remote holds a
// communications-fail poll. Every reader and writer keeps that sense.
//
// Each gateway also keeps one placeholder remote without row and route, in
// which new output mappings wait until their route is known.
#pragma once

#include "project/folder/ProjectTables.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ILegacyListView;
class ILegacyMappingReport;
class ILegacyStaticReport;
class TMap240c;
class TMaps240c;
class TUnit;

class TRmt240c
{
public:
    static constexpr int ChannelCapacity = 256;
    static constexpr quint16 NoInputLocation = 0xFFFF;

    ~TRmt240c();
    TRmt240c(const TRmt240c&) = delete;
    TRmt240c& operator=(const TRmt240c&) = delete;

    // The gateway's placeholder: no row, no route.
    static std::unique_ptr<TRmt240c> CreatePlaceholder(TMaps240c& owner);
    // A new remote (new ID, polls refreshed from its twins, row written, its
    // gateway address claimed; EOutOfAddresses when another unit owns it),
    // or one loaded from its row (its poll flags make their poll mappings).
    static std::unique_ptr<TRmt240c> Create(bool newRemote, TMaps240c& owner, const TRmts240cRecord& record);

    TMaps240c& GetOwner() const { return *FOwner; }
    bool IsPlaceholder() const { return FPlaceholder; }
    const TRmts240cRecord& Row() const { return FRow; }
    const QString& GetID() const { return FRow.ID; }
    int GetRemoteIndex() const { return FRemoteIndex; }
    void SetRemoteIndex(int index) { FRemoteIndex = index; }
    quint16 GetFirstInputLocation() const { return FFirstInputLocation; }
    void SetFirstInputLocation(quint16 location) { FFirstInputLocation = location; }
    // Replaces the row's fields (the ID stays) and writes it.
    void SetRouteFields(const TRmts240cRecord& record);
    // Writes the row (not for the placeholder).
    void WriteRow();
    // Deletes the row from the table.
    void DeleteRow();

    // ---- Mappings ----------------------------------------------------------------------
    int Count() const { return int(FItems.size()); }
    TMap240c* Item(int index) const { return FItems.at(std::size_t(index)).get(); }
    const std::vector<std::unique_ptr<TMap240c>>& Items() const { return FItems; }
    // Appends the mapping (it becomes the mapping's remote) and makes the
    // gateway forget its remembered tree node.
    TMap240c* AddMap(std::unique_ptr<TMap240c> mapping);
    // Removes the mapping without freeing it and hands it over; nil when the
    // remote does not hold it.
    std::unique_ptr<TMap240c> Take(const TMap240c* mapping);
    // Removes (does not free) the first mapping with the ID.
    bool RemoveFromListByID(const QString& id);
    bool DeleteMapByID(const QString& id);
    bool DeleteMapByRow(int row);
    void DeleteAllMaps(bool releaseLinks);
    // Some mapping is neither a start-up nor a comms-fail poll.
    bool HasDataMappings() const;
    void ReleaseGatewayLink(TMap240c* mapping);
    int InputMappingCount() const;
    int OutputMappingCount() const;
    TMap240c* InputMappingAt(int n) const;
    TMap240c* OutputMappingAt(int n) const;
    void MarkOutputsInUse();
    TMap240c* FindByID(const QString& id) const;
    // The first input mapping whose REMOTEIO is the channel text.
    TMap240c* FindInputByChannel(const QString& channel) const;

    // ---- Channels ----------------------------------------------------------------------
    int RemoteChannelCount() const;
    int GetChannelCount() const { return FChannelCount; }
    bool SetChannelCount(int count);
    // What SetChannelCount would answer, the count left as it is.
    bool TakesChannelCount(int count) const;
    bool ReserveChannel(QString& channel);
    bool AllocateChannel(QString& channel, const QString& unitRef);
    bool AssignRemoteChannel(TMap240c* mapping, const QString& unitRef);
    void FreeRemoteChannel(const QString& channel);
    bool IsChannelUsed(int channel) const;

    // ---- Poll flags and acknowledgement -------------------------------------------------
    void SetStartupPoll(bool flag);
    void SetCommsFailPoll(bool flag);
    bool IsStartupPollWanted() const { return FRow.POLLSTART; }
    bool IsCommsFailPollWanted() const { return !FRow.SENDCOMMS; }
    void RefreshPolls();
    bool GetNoAck() const { return FRow.NO_ACK; }
    void SetNoAck(bool flag) { FRow.NO_ACK = flag; }
    void SetAcknowledged(bool flag);
    bool IsReceiveOnlyRemote() const;

    // ---- Views and reports ---------------------------------------------------------------
    void FillMappingsView(ILegacyListView& view);
    void FillLinkView(ILegacyListView& view);
    void FillOutputTimesView(ILegacyListView& view);
    void FillInputTimesView(ILegacyListView& view);
    void FillOutputTimesReport(ILegacyStaticReport& report);
    void FillInputTimesReport(ILegacyStaticReport& report);
    void AddToReport(ILegacyMappingReport& report);

    // ---- Route ------------------------------------------------------------------------------
    // The repeaters remote side first: the own row normalised without
    // mappings, else the route of the first mapping (only SANDF1..4 set).
    TRmts240cRecord GetRouteRecord() const;
    void LoadRoute();
    QStringList GetPath() const;
    QStringList GetRepeaterPath() const { return GetPath(); }
    bool MatchesRecord(const TRmts240cRecord& record, bool withGatewayAddress) const;
    bool MatchesRoute(const TRmts240cRecord& record) const;
    bool MatchesDestinationAndPath(const QString& destinationRef, const QStringList& path) const;
    bool MatchesDestinationAddressAndPath(int address, const QStringList& path, bool requireOutputs) const;
    bool MatchesDestinationAddressAndPath(int address, const QList<int>& path, bool requireOutputs) const;
    void ResolveRemoteRefs();
    // The row names the unit by `newRef` wherever it named it by `oldRef`
    // (its remote unit and its repeaters; not the placeholder), and the
    // mappings on the route take the route again; true when it did.
    bool ReplaceUnitReference(const QString& oldRef, const QString& newRef);

    // ---- Configuration build ---------------------------------------------------------------
    static QString FormatAddress(const QString& addressText, int digits);
    QString SortKey() const;
    // The remote's record, its input mappings chained by location, then its
    // output mappings naming it by index.
    void AddConfigurationLines(QStringList& lines, int index);

private:
    explicit TRmt240c(TMaps240c& owner);
    void ForEachMapping(const std::function<void(TMap240c&)>& action);
    TMap240c* FirstPoll(bool startup) const;
    void SetPoll(bool startup, bool flag);

    TMaps240c* FOwner;
    std::array<bool, ChannelCapacity> FChannels{};
    int FChannelCount = ChannelCapacity;
    TRmts240cRecord FRow;
    bool FPlaceholder = false;
    int FRemoteIndex = -1;
    quint16 FFirstInputLocation = NoInputLocation;
    std::vector<std::unique_ptr<TMap240c>> FItems;
};

// The route of a mapping as a remote record: the used repeaters reversed
// into SANDF1.. (remote side first), the rest "-1".
TRmts240cRecord RouteOfMapping(const QString& r1, const QString& r2, const QString& r3, const QString& r4);
