// Mapping lists.
//
// Every legacy unit owns one list of the mappings it sends. TMappings is the
// base the unit, the main window, the mapping dialogs and the gateway model
// use on any such list; TMaps is the list of a unit programmed through its
// driver library: it loads the unit's rows of the Mapping table, adds and
// deletes mappings together with the mappings that depend on them, finds
// mappings by route, destination and path, keeps unit references
// consistent when units go, fills list views and the mapping report, and
// programs all mappings into the unit and reads them back through the
// driver. TMapsNone is TMaps under its own name, for unit classes that say
// so.
//
// A mapping's position is its load or creation order; IDs are unique, and
// operations by ID take the first mapping with it. Freeing a list keeps the
// rows; deleting a mapping deletes its row.
#pragma once

#include "legacy/mappings/Mapping.h"
#include "project/units/UnitInterfaces.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TMap;

class TMappings : public IUnitMapList
{
public:
    explicit TMappings(TUnit& unit);
    ~TMappings() override;
    TMappings(const TMappings&) = delete;
    TMappings& operator=(const TMappings&) = delete;

    static TMappings* AsMappings(IUnitMapList* list);

    TUnit& GetUnit() const { return FUnit; }
    virtual TMapping* MappingAt(int index) const = 0;
    int GetSortColumn() const { return FSortColumn; }

    virtual void FillListView(ILegacyListView& view) = 0;
    // Rebuilds the view with the mappings in the given order.
    virtual void FillListViewInOrder(ILegacyListView& view, const QList<TMapping*>& ordered) = 0;
    // Sorts the view's rows by a column (case-insensitive; gateway register
    // texts by number; the destination unit column then by destination
    // I/O). A column the view does not have refills it in list order.
    void SortListViewColumn(int column, ILegacyListView& view);
    void ResortListView(ILegacyListView& view) { SortListViewColumn(FSortColumn, view); }
    // "I/O Reg " and the number in four digits.
    static void PadIORegName(QString& text);
    // The first row showing the mapping; -1 when none.
    static int FindListItem(const ILegacyListView& view, const TMapping* mapping);

    // The first hop (repeater 1, else the destination) of the first mapping
    // with a usable one that names no known unit (with `flag`: no unit with
    // a plain radio address); a radio unit's ID by address. Empty when none.
    bool FindUnknownRouteUnit(bool flag, QString& reference) const;
    QString FindUnknownRouteUnit() const override;
    void ResolveAllUnitRefs() override;
    // When the mapping ends in a 240C gateway that held a link for it, the
    // link goes and both units join the list of units to reprogram.
    void ReleaseGatewayLink(TMapping* mapping);

private:
    TUnit& FUnit;
    int FSortColumn = -1;
};

class TMaps : public TMappings
{
public:
    // How many times a failing read of one mapping is asked again before
    // the read gives up, and the most mappings a unit can report.
    static constexpr int ReadAttempts = 3;
    static constexpr int MaxReadMappings = 1024;
    // The room a list takes at the first row the project load hands it.
    static constexpr std::size_t LoadedMappingsRoom = 8;

    explicit TMaps(TUnit& unit);
    ~TMaps() override;

    static TMaps* AsMaps(IUnitMapList* list);

    int Count() const override { return int(FItems.size()); }
    TMapping* MappingAt(int index) const override;
    TMap* Item(int index) const { return FItems.at(std::size_t(index)).get(); }

    // ---- The mapping class (register-image lists make their own) ---------------------------
    virtual std::unique_ptr<TMap> NewMapping(const QString& sourceUnitRef, int index);
    // The mapping of a live Mapping row (`record`: the row as already read,
    // whose texts the mapping takes).
    virtual std::unique_ptr<TMap> LoadMapping(int rowIndex, TMappingsRecord* record = nullptr);

    // ---- Loading -----------------------------------------------------------------------------
    // The unit's rows of the Mapping table.
    void LoadMappings();
    // The rows whose FRMADDR is the reference.
    void LoadMappingsOfSource(const QString& sourceRef);
    // The mapping of one live row (the project load's step).
    void LoadMappingRow(int rowIndex) override;
    void LoadMappingRecord(int rowIndex, TMappingsRecord&& record) override;

    // ---- Adding and deleting ------------------------------------------------------------------
    TMap* AddNewMapping(int index, const QString& sourceUnitID);
    // The row of the new mapping in the view; -1 when it shows none.
    int AddNewMappingToView(ILegacyListView& view, const QString& sourceUnitID);
    TMap* AddMappingFromValues(TMappingKind kind, const QString& sourceIOName, const QStringList& repeaters,
                               const QString& ignoredText, const QString& destinationRef,
                               const QString& destinationIOName, bool invert, bool ignoredFlag);
    // With the mappings that depend on it: a CommsFail mapping takes its
    // twins, the last IO or Startup mapping to an output takes the CommsFail
    // mappings on it.
    void DeleteMappingByID(const QString& id);
    void DeleteMappingByRow(int row);
    // Every mapping with its row; no dependants looked at.
    void DeleteAllMappings(bool releaseGatewayLinks) override;
    // Every mapping leaves the list with its row and its links kept, for the
    // unit that takes this unit's place (the outputs they count as used are
    // released).
    void HandOverAll();
    // Every mapping stops counting the output it writes as used
    // (MarkOutputsInUse undone).
    void ReleaseOutputsInUse();
    bool DeleteDependentPolls(TMap* mapping);
    void DeleteCommsFailTwins(TMap* mapping);
    // The CommsFail mappings that go with a CommsFail mapping deleted: the
    // others naming its failed unit by ID, with its destination I/O; last
    // first.
    std::vector<TMap*> CommsFailTwins(const TMap* mapping) const;
    // The mappings that go along when the given ones are deleted (each as
    // DeleteMappingByID deletes it): the CommsFail mappings on an output
    // that no IO or Startup mapping staying reaches any more, and the twins
    // of a CommsFail mapping. Those given are not among them.
    std::vector<TMap*> DependantsOf(const std::vector<const TMap*>& going) const;
    // Copies of another unit's mappings with new IDs for this unit; a copied
    // IO mapping to a unit of the 240-C kind (a gateway, an N8 unit) is
    // linked at its next free location, or deleted when it cannot be. A
    // failure that ends the copy (no location left) passes on; the mappings
    // copied until then stay in the list.
    void CopyMappingsFromUnit(const QString& sourceRef) override;
    // The units of the 240-C kind of a copy with the location chosen for
    // each.
    using TGatewayStarts = std::vector<std::pair<TUnit*, QString>>;
    // The unit of the 240-C kind a copied mapping goes to, with the location
    // to start from (asked once per unit); nil for any other destination.
    TUnit* GetDestinationPath(TMapping* mapping, TGatewayStarts& starts, QString& location);
    bool CanEditCommsMapping(TMapping* mapping);

    // ---- Lists and reports -------------------------------------------------------------------
    void FillListView(ILegacyListView& view) override;
    void FillListViewInOrder(ILegacyListView& view, const QList<TMapping*>& ordered) override;
    // One row "None" without mappings.
    void AddToReport(ILegacyMappingReport& report) const;

    // ---- Finding -------------------------------------------------------------------------------
    TMap* FindByID(const QString& id) const;
    int IndexOfID(const QString& id) const;
    TMap* FindByRoute(const QString& destinationRef, const QString& destinationIOName, const QString& r1,
                      const QString& r2, const QString& r3, const QString& r4) const;
    // From the index on: the destination and every repeater give the same
    // address texts and the destination I/O is the same; the index is left
    // at the match (at the count when none).
    TMap* FindByRouteFrom(const QString& destinationRef, const QString& destinationIOName,
                          const std::array<QString, 5>& repeaters, int& index) const;
    TMap* FindByDestinationAndPath(const QString& unitRef, const QStringList& path) const;
    TMap* FindByDestinationAddressAndPath(int address, const QList<int>& path, int start, int& found) const;
    TMap* FindByDestinationFrom(const QString& reference, int& index) const;
    TMap* FindByDestination(const QString& reference) const;
    // The destination key is the destination's address text, or the unit
    // address serving the destination output for IO mappings to a named
    // output.
    TMap* FindByDestinationOutputFrom(const QString& addressText, int& index) const;
    TMap* FindIOMappingToUnit(const QString& reference) const;
    TMap* FindFirstMatching(int& index, const std::function<bool(TMap*)>& predicate) const;
    bool ReferencesUnitText(const QString& text) const;
    bool FindMappingReferencingUnit(const TUnit* unit, TMap*& mapping) const;
    bool FindMappingReferencingAddress(const QString& addressText, TMap*& mapping) const;
    // The first run of at most three digits in the name.
    static bool IONumberOfName(const QString& name, int& number);

    // ---- Driver ----------------------------------------------------------------------------------
    // The security code, then every mapping between the driver's start and
    // stop calls; each failure is shown and programming goes on.
    bool ProgramMappings(ILegacyDriver* driver) override;
    // Reads the unit's mappings; only a complete read replaces the list. A
    // read that keeps failing gives up after ReadAttempts tries, leaving the
    // mappings as they were.
    bool ReadMappings(ILegacyDriver* driver) override;

    // ---- IUnitMapList ----------------------------------------------------------------------------
    bool IsGatewayImage() const override { return false; }
    bool IsPlainMappingList() const override { return true; }
    bool HasGatewayDestination() const override;
    bool ReferencesUnit(const TUnit* unit) const override;
    // Mappings to the unit go; the unit leaves the routes of the others.
    void RemoveReferencesToUnit(const TUnit* unit) override;
    void MarkOutputsInUse() override;
    void ChangeGatewayConfig(int) override {}
    bool ReferencesAddress(int address) const override;
    bool HasMappingWithPath(const QString& destination, const QStringList& path) const override;
    void CheckCompile() override {}

    // ---- What the unit asks of its list (MapsUnit.cpp) ------------------------------------------
    TMapping* AddIOMapping(const QString& sourceIOName, const QStringList& repeaters, const QString& destinationRef,
                           const QString& destinationIOName, bool invert) override;
    bool HasMappingOnRoute(const QString& destinationRef, const QString& destinationIOName,
                           const QStringList& repeaters) const override;
    bool GetRepeaterPathTo(const QString& destinationRef, QStringList& path) const override;
    // The report is also the mapping report's row setter
    // (ILegacyMappingReport).
    void AddToReport(IUnitReport& report) const override;

private:
    // Deletes the mapping's row and frees it.
    void RemoveMapping(const TMap* mapping);
    // CopyMappingsFromUnit for the mappings loaded from `first` on;
    // `copied` is where the mappings still the other unit's begin.
    void CopyLoadedMappings(int first, TGatewayStarts& starts, int& copied);
    // The destination key of the CommsFail mappings an IO or Startup mapping
    // keeps: empty when it keeps none.
    static QString DependentPollKey(const TMap* mapping);
    int IndexOf(const TMap* mapping) const;
    TMap* Append(std::unique_ptr<TMap> mapping);

    std::vector<std::unique_ptr<TMap>> FItems;
};

class TMapsNone : public TMaps
{
public:
    using TMaps::TMaps;
};

// The unit's legacy mapping list when it is a TMaps; nil otherwise.
TMaps* MapsOf(const TUnit* unit);

// What the unit's mapping list counts and marks at other units, let go
// before the list is made again from the tables: the outputs its mappings
// (a gateway's output mappings) count as used, and the registers a
// gateway's block mappings mark. The new list counts and marks them again
// as the project's load does (TUnit::MarkMappedOutputs and
// TUnit::LoadUserConfigs).
void ReleaseMappingListUsage(TUnit& unit);
