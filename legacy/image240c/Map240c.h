// One mapping of a 240-C kind gateway between an I/O of a remote unit and a
// location of the gateway's I/O register image.
//
// Four kinds: an input mapping (IP) carries a channel of the remote unit
// into an image location; an output mapping (OP) carries an image location
// to an output of the remote unit; a start-up poll and a communications-fail
// poll stand for the two poll flags of the remote's route and live only in
// memory. Input and output mappings are rows of the project's Maps240c table
// (NAME, TYPE, REMOTE, REMOTEIO, IMAGELCN, TIMER), written through at once.
//
// A mapping lives in the remote (TRmt240c) of its route, or in the gateway's
// placeholder remote while its route is not known yet. TIMER is
// "DD:HH:MM:SS": the update time of an output mapping, the drop time of an
// input mapping, which all input mappings of one location share; "-1" is
// not set and "00:00:00:00" disabled.
#pragma once

#include "legacy/mappings/Mapping.h"
#include "project/folder/ProjectTables.h"

#include <memory>

class ILegacyStaticReport;
class TMaps240c;
class TRmt240c;
struct T240cDecodedMapping;

class TMap240c : public TMapping
{
public:
    static const QString DefaultOutputTimer; // "00:00:10:00"
    static const QString DisabledTimer;      // "00:00:00:00"

    // A new mapping from the record (input mappings take the remote's first
    // free channel and are saved when they got one), or one loaded from its
    // row. Either marks its image location. The caller adds it to the
    // remote.
    static std::unique_ptr<TMap240c> Create(bool newMapping, TRmt240c& remote, const TMaps240cRecord& record);
    ~TMap240c() override;

    static TMap240c* AsMap240c(TMapping* mapping) { return dynamic_cast<TMap240c*>(mapping); }

    const TMaps240cRecord& Row() const { return FRow; }
    const QString& GetImageLocationText() const { return FRow.IMAGELCN; }
    // IMAGELCN as a number; -1 when it is none.
    int GetImageLocation() const;
    const QString& GetRemoteIO() const { return FRow.REMOTEIO; }
    const QString& GetTimer() const { return FRow.TIMER; }
    TRmt240c* GetRemote() const { return FRemote; }
    void SetRemote(TRmt240c* remote);
    TMaps240c& GetMaps() const;
    bool GetUnlinkedFlag() const { return FUnlinked; }

    // ---- Kinds ---------------------------------------------------------------------------
    bool IsInputMapping() const;
    bool IsOutputMapping240c() const;
    bool IsStartupPoll() const;
    bool IsCommsFailPoll() const;
    bool IsDataMapping() const { return !IsStartupPoll() && !IsCommsFailPoll(); }

    // ---- Image location and timer -----------------------------------------------------------
    void SetImageLocation(const QString& location);
    bool IsImageLocationFree(int n) const;
    void SetTimer(const QString& text);
    void InheritTimer();

    // ---- Polls -----------------------------------------------------------------------------
    void MakeStartupPoll(bool flag);
    void MakeCommsFailPoll(bool flag);
    void RequestStartupPoll();
    void RequestCommsFailPoll();
    bool IsStartupUnique(const ILegacyListView& view) const;

    // ---- Remote units ------------------------------------------------------------------------
    QString RemoteRef() const;
    TUnit* RemoteUnit() const;
    TUnit* RemoteUnitByAddress() const;
    TUnit* DestinationUnit() const;

    // ---- Moving between remotes ----------------------------------------------------------------
    void PlaceByRoute(bool useFlag, bool flagValue);
    void MoveToRoute(const TRmts240cRecord& route);
    // Only for a mapping in the placeholder: moves it into the remote of its
    // source, destination and repeaters 1..4 with that NO_ACK state (the
    // remote and its row made when needed) and writes the mapping.
    void MoveToRouteRemote(bool noAck);
    void Rehome();
    void TakeRouteFromRemote();
    void RefreshFromRemote(TUnit* unit);

    // ---- Links -------------------------------------------------------------------------------
    // The unit that is the source of this input mapping, starting from the
    // unit at the remote's address (see FindOffsetSourceUnit). With `settle`
    // a route found to come from another unit than it names is stored as
    // coming from that unit; a caption or a list shown asks without it and
    // writes nothing.
    bool ResolveSource(int& firstChannel, int& channel, TUnit*& unit, bool settle = true);
    // The unit that really is the source of the mapping, starting from the
    // unit at the remote's address: for a driver unit using an output
    // offset, the unit at that address whose offset is the remote channel's
    // block of 8; for configured units, units at a virtual address and
    // 360-K units, the one at the address with a path to the gateway. False
    // when there is none, with the offset as text ("-1" when none applies).
    bool FindOffsetSourceUnit(TUnit*& unit, QString& offsetText);
    // The unit sends this input mapping's channel to the gateway over the
    // route (the check IsUnlinked makes of the unit it finds).
    bool IsSentBy(const TUnit& unit) const;
    bool IsUnlinked();

    // ---- The gateway's records -------------------------------------------------------------------
    int ChannelIndex() const;
    // Takes what a read record says (kind, location, channel or
    // destination, time) into a mapping just created new for the remote.
    void ApplyDecoded(const T240cDecodedMapping& decoded);
    // The channel the remote reserved for a mapping read back; the text as
    // the record gave it ("-1" when it was refused).
    void SetReadChannel(const QString& channel);

    // ---- Views and reports ---------------------------------------------------------------------
    void AddOutputTimeRow(ILegacyListView& view);
    void AddInputTimeRow(ILegacyListView& view);
    void AddOutputTimeRow(ILegacyStaticReport& report);
    void AddInputTimeRow(ILegacyStaticReport& report);
    void AddLinkRow(ILegacyListView& view);
    // "I/O Reg " + IMAGELCN, then "  (To <unit>)" or "  (From <unit>)".
    QString TimeRowCaption();
    // "Not Set", "Disabled" or TIMER.
    QString TimeText() const;

    // ---- TMapping ---------------------------------------------------------------------------------
    bool IsNonAcknowledged() const override;
    void SetNonAcknowledged(bool flag) override;
    void SetDestinationUnit(const QString& reference) override;
    void SetDestinationIO(const QString& name) override;
    void SetRepeater1(const QString& reference) override;
    void SetRepeater2(const QString& reference) override;
    void SetRepeater3(const QString& reference) override;
    void SetRepeater4(const QString& reference) override;
    bool IsCommsFailUnique(const ILegacyListView& view) const override;
    QStringList GetRepeaterPath() const override;
    TUnit* GetOwnerUnit() const override;
    QString GetDestinationUnitRef() const override;
    void AssignValues(TMappingKind kind, const QString& sourceUnitID, const QString& sourceIOName,
                      const QStringList& repeaters, const QString& ignoredText, const QString& destinationRef,
                      const QString& destinationIOName, bool invert, bool acknowledge) override;
    void Save() override;
    void DeleteRecord() override;
    void SetDestinationIOByType(TMappingIOType type, int number, bool flag) override;
    void AddToReport(ILegacyMappingReport& report) override;
    void ResolveUnitRefs() override;
    bool IsImageMapping() const override { return true; }
    bool IsImageOutputMapping() const override { return IsOutputMapping240c(); }
    bool ShowsStartupRow(const ILegacyListView& view) const override { return IsStartupUnique(view); }

private:
    explicit TMap240c(TRmt240c& remote);
    // The route the poll requests and uniqueness tests look up: LOCALADDR
    // and T240CADDR the source, REMOTEADDR the destination, the repeaters.
    TRmts240cRecord PollRoute() const;
    void RequestPoll(bool startup);
    void SetRepeaterAndRehome(int position, const QString& reference);
    // Moves the poll flag of a start-up or comms-fail poll from the old
    // remote to the current one.
    void MovePollFlag(TRmt240c* oldRemote);
    void LeaveRemoteForPlaceholder();
    void SetKindFields(TMappingKind kind);

    TMaps240cRecord FRow;
    bool FUnlinked = false;
    TRmt240c* FRemote = nullptr;
};
