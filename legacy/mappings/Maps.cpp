/*
 * Keeps the mappings one legacy unit sends as an owning, ordered list and moves them between the
 * Mapping table, the list views, the report and the driver. Mappings enter the list through
 * Append. RemoveMapping takes one out together with its table row, while HandOverAll empties the
 * list and leaves the rows. DeleteMappingByID adds what a user's deletion needs: the gateway is
 * noted for reprogramming and the CommsFail mappings that lose their purpose go too. The finders
 * compare either the stored text of a reference or the address it stands for, and the two answer
 * differently for one unit.
 */
#include "legacy/mappings/Maps.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/TextConversions.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool HasDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// Looks for the word anywhere in the text and in these two spellings only: "NONE1" counts, "none"
// does not.
bool NamesNone(const QString& text)
{
    return text.contains(QLatin1String("None")) || text.contains(QLatin1String("NONE"));
}

// Lets a unit ID and a "#" reference be compared by the address they reach. An empty result means
// the reference could not be converted.
QString AddressText(const QString& reference)
{
    QString text;
    if (!TMapping::UnitRefToAddressText(reference, text))
        return {};
    return text;
}

} // namespace

// ---- TMappings -------------------------------------------------------------------------------

TMappings::TMappings(TUnit& unit) : FUnit(unit) {}

TMappings::~TMappings() = default;

TMappings* TMappings::AsMappings(IUnitMapList* list)
{
    return dynamic_cast<TMappings*>(list);
}

int TMappings::FindListItem(const ILegacyListView& view, const TMapping* mapping)
{
    for (int row = 0; row < view.Count(); ++row)
        if (view.RowData(row) == mapping)
            return row;
    return -1;
}

// Makes register names sort by number although they are compared as text: after the prefix, 12
// becomes 0012 and so comes after 0009 instead of before 9. Text ahead of the prefix is dropped. A
// text without the prefix, or without a plain number behind it, stays as it is. Four digits is a
// minimum width, so longer numbers are not cut.
void TMappings::PadIORegName(QString& text)
{
    const qsizetype at = text.indexOf(RegisterPrefix);
    if (at < 0)
        return;
    qint32 number = 0;
    if (!TryTextToInt(text.mid(at + RegisterPrefix.size()).trimmed(), number))
        return;
    text = RegisterPrefix + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Sorts by what the view shows, not by the mappings' fields. The column is remembered even when
// the view has no such column; the view is then filled by FillListView.
void TMappings::SortListViewColumn(int column, ILegacyListView& view)
{
    FSortColumn = column;
    if (column < 0 || column >= view.ColumnCount()) {
        FillListView(view);
        return;
    }
    struct TKeyedRow
    {
        QString Key;
        QString SecondKey;
        TMapping* Mapping;
    };
    // Keys and mapping pointers are collected before the refill, because filling clears the view
    // they are read from.
    QList<TKeyedRow> rows;
    for (int row = 0; row < view.Count(); ++row) {
        TKeyedRow keyed{view.SubItem(row, column), QString(), TMapping::AsMapping(view.RowData(row))};
        PadIORegName(keyed.Key);
        // Rows that agree in column 2 are ordered by the column next to it, with its register
        // numbers padded the same way.
        if (column == 2) {
            keyed.SecondKey = view.SubItem(row, column + 1);
            PadIORegName(keyed.SecondKey);
        }
        rows.append(keyed);
    }
    // The stable sort leaves rows with equal keys in the order the view had them, so sorting by
    // one column and then another keeps the first order within ties.
    std::stable_sort(rows.begin(), rows.end(), [](const TKeyedRow& a, const TKeyedRow& b) {
        const int first = a.Key.compare(b.Key, Qt::CaseInsensitive);
        if (first != 0)
            return first < 0;
        return a.SecondKey.compare(b.SecondKey, Qt::CaseInsensitive) < 0;
    });
    QList<TMapping*> ordered;
    // A row whose data is no mapping is dropped here.
    for (const TKeyedRow& row : rows)
        if (row.Mapping)
            ordered.append(row.Mapping);
    FillListViewInOrder(view, ordered);
}

// Checks the first hop of each mapping in list order and stops at the first one that yields a
// reference. A "#" hop is returned as it stands when no unit has its address, and as the unit's ID
// when one does. A hop given by ID is returned when that unit exists. With the flag set, a unit
// without a plain radio address counts as missing in both cases. The reference is empty when the
// result is false.
bool TMappings::FindUnknownRouteUnit(bool flag, QString& reference) const
{
    reference.clear();
    const IUnitList* units = TheUnitList();
    if (!units)
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TMapping* mapping = MappingAt(i);
        // The hop is the unit the source sends to directly: the first repeater, or the destination
        // when there is none. With no repeater and destination "#7" the hop is "#7".
        const QString hop =
            mapping->GetRepeater(1) != NoneRef ? mapping->GetRepeater(1) : mapping->GetDestinationUnitRef();
        if (hop == NoneRef)
            continue;
        if (IsUnitHashRef(hop)) {
            const int address = HashRefToUnitAddress(hop);
            const TUnit* unit = units->FindByAddress(address);
            if (!unit || (flag && !unit->HasPlainRadioAddress())) {
                reference = hop;
                return true;
            }
            // The unit is known to exist here. Address 0 and addresses from FirstVirtualAddress up
            // yield nothing, and the search goes on with the next mapping.
            if (address >= 1 && address < FirstVirtualAddress) {
                reference = unit->GetUnitID();
                return true;
            }
            continue;
        }
        const TUnit* unit = units->FindByID(hop);
        if (unit && (!flag || unit->HasPlainRadioAddress())) {
            reference = hop;
            return true;
        }
    }
    return false;
}

QString TMappings::FindUnknownRouteUnit() const
{
    QString reference;
    FindUnknownRouteUnit(true, reference);
    return reference;
}

void TMappings::ResolveAllUnitRefs()
{
    for (int i = 0; i < Count(); ++i)
        MappingAt(i)->ResolveUnitRefs();
}

// Hands this unit and the gateway to the host's reprogram callback, if one is set; the mapping
// itself is not changed. The gateway must still hold the mapping for the test to succeed, so
// callers run this before they remove it.
void TMappings::ReleaseGatewayLink(TMapping* mapping)
{
    const IUnitList* units = TheUnitList();
    TUnit* gateway = units ? units->FindByRef(mapping->GetDestinationUnitRef()) : nullptr;
    if (!gateway || !gateway->IsType240C() || !gateway->ContainsIncomingMapping(mapping))
        return;
    if (const auto& reprogram = LegacyHost().AddUnitsToReprogram)
        reprogram(&FUnit, gateway);
}

// ---- TMaps -------------------------------------------------------------------------------------

TMaps::TMaps(TUnit& unit) : TMappings(unit) {}

TMaps::~TMaps() = default;

TMaps* TMaps::AsMaps(IUnitMapList* list)
{
    return dynamic_cast<TMaps*>(list);
}

// Null both for a null unit and for a unit whose list is of another class, so callers need a
// single test.
TMaps* MapsOf(const TUnit* unit)
{
    return unit ? TMaps::AsMaps(unit->GetMaps()) : nullptr;
}

TMapping* TMaps::MappingAt(int index) const
{
    return Item(index);
}

std::unique_ptr<TMap> TMaps::NewMapping(const QString& sourceUnitRef, int index)
{
    return TMap::CreateNew(this, sourceUnitRef, index);
}

std::unique_ptr<TMap> TMaps::LoadMapping(int rowIndex, TMappingsRecord* record)
{
    return TMap::Load(this, rowIndex, record);
}

// The list takes ownership. The returned pointer stays valid while the list grows, since the
// vector moves the owning pointers and not the mappings, and it ends when the mapping is removed.
TMap* TMaps::Append(std::unique_ptr<TMap> mapping)
{
    FItems.push_back(std::move(mapping));
    return FItems.back().get();
}

int TMaps::IndexOf(const TMap* mapping) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == mapping)
            return int(i);
    return -1;
}

// The table row is deleted while the mapping still exists; erasing the item then destroys it, and
// pointers to it held elsewhere become invalid. Dependent mappings and gateway links are the
// caller's business. A mapping that is not in this list is ignored.
void TMaps::RemoveMapping(const TMap* mapping)
{
    const int index = IndexOf(mapping);
    if (index < 0)
        return;
    FItems[std::size_t(index)]->DeleteRecord();
    FItems.erase(FItems.begin() + index);
}

// ---- Loading ----------------------------------------------------------------------------------------

void TMaps::LoadMappings()
{
    LoadMappingsOfSource(GetUnit().GetUnitID());
}

// Adds to what the list already holds, in table order. The source is matched by its exact text, so
// a row that names the unit in another form is not taken.
void TMaps::LoadMappingsOfSource(const QString& sourceRef)
{
    TMappingsDB* table = MappingsDB();
    if (!table)
        return;
    const int rows = table->GetLiveCount();
    for (int n = 0; n < rows; ++n) {
        TMappingsRecord record;
        if (table->ReadRecord(n, record) && record.FRMADDR == sourceRef)
            Append(LoadMapping(n));
    }
}

// The caller has to have matched the row to this unit; its source is not tested here.
void TMaps::LoadMappingRow(int rowIndex)
{
    Append(LoadMapping(rowIndex));
}

void TMaps::LoadMappingRecord(int rowIndex, TMappingsRecord&& record)
{
    // The project load hands a unit its rows one by one: room for a few
    // from the first on instead of growing by one, two, four.
    if (FItems.capacity() == 0)
        FItems.reserve(LoadedMappingsRoom);
    // The mapping takes the texts out of the record, so the caller must not rely on them
    // afterwards.
    Append(LoadMapping(rowIndex, &record));
}

// ---- Adding and deleting ---------------------------------------------------------------------------

TMap* TMaps::AddNewMapping(int index, const QString& sourceUnitID)
{
    // The index only feeds the default name: index 3 gives "Mapping3". It is neither a list
    // position nor a key; mappings are told apart by their ID.
    return Append(NewMapping(sourceUnitID, index));
}

int TMaps::AddNewMappingToView(ILegacyListView& view, const QString& sourceUnitID)
{
    // The name is numbered after the rows in the view, which can be fewer than the mappings in the
    // list.
    TMap* mapping = AddNewMapping(view.Count(), sourceUnitID);
    // Showing the mapping comes before reading its list row, which is the value returned.
    mapping->AddToListView(view);
    return mapping->GetListRow();
}

TMap* TMaps::AddMappingFromValues(TMappingKind kind, const QString& sourceIOName, const QStringList& repeaters,
                                  const QString& ignoredText, const QString& destinationRef,
                                  const QString& destinationIOName, bool invert, bool ignoredFlag)
{
    const QString unitID = GetUnit().GetUnitID();
    // The mapping is created and written first, so it has an ID and a row before its values are
    // assigned.
    TMap* mapping = AddNewMapping(Count(), unitID);
    mapping->AssignValues(kind, unitID, sourceIOName, repeaters, ignoredText, destinationRef, destinationIOName, invert,
                          ignoredFlag);
    return mapping;
}

// The order matters: the gateway test and the search for dependants both read the mapping's
// destination, so the mapping itself goes last. An ID that is not in the list does nothing.
// Callers may pass a reference to the mapping's own ID, because it is not read again after the
// lookup.
void TMaps::DeleteMappingByID(const QString& id)
{
    TMap* mapping = FindByID(id);
    if (!mapping)
        return;
    ReleaseGatewayLink(mapping);
    if (mapping->GetKind() == TMappingKind::CommsFail)
        DeleteCommsFailTwins(mapping);
    else if (mapping->GetKind() == TMappingKind::IO || mapping->GetKind() == TMappingKind::Startup)
        DeleteDependentPolls(mapping);
    RemoveMapping(mapping);
}

void TMaps::DeleteMappingByRow(int row)
{
    for (const auto& item : FItems)
        if (item->GetListRow() == row) {
            // The deletion can erase several items and invalidates the loop's iterators, so the
            // method has to return right after it.
            DeleteMappingByID(item->GetID());
            return;
        }
}

// Deletes the table rows as well. No dependants are looked up, since every mapping goes anyway.
// Gateways are noted for reprogramming only on request, and that happens before each removal.
void TMaps::DeleteAllMappings(bool releaseGatewayLinks)
{
    while (!FItems.empty()) {
        TMap* mapping = FItems.back().get();
        if (releaseGatewayLinks)
            ReleaseGatewayLink(mapping);
        RemoveMapping(mapping);
    }
}

// Empties the list but keeps the table rows, unlike DeleteAllMappings. The outputs have to be
// released first, because that step goes through the mappings that the next line destroys.
void TMaps::HandOverAll()
{
    ReleaseOutputsInUse();
    FItems.clear();
}

void TMaps::ReleaseOutputsInUse()
{
    for (const auto& item : FItems)
        item->SetOutputInUse(false);
}

// Gives the address text under which the CommsFail mappings belonging to this mapping are found,
// or an empty text when it has none. Destination "0" means all units and so names no single failed
// unit.
QString TMaps::DependentPollKey(const TMap* mapping)
{
    if (mapping->GetDestinationUnitRef() == QLatin1String("0"))
        return {};
    // A named output is looked up by the address that serves it, which can differ from the unit's
    // own address. With "#", "None" or a CommsFail mapping the I/O says nothing about that
    // address, so the destination unit's address is used.
    const QString& destinationIO = mapping->GetDestinationIOName();
    const QString key = !destinationIO.startsWith(QLatin1Char('#')) && destinationIO != QLatin1String("None") &&
                                mapping->GetKind() != TMappingKind::CommsFail
                            ? mapping->GetDestinationOutputAddress()
                            : AddressText(mapping->GetDestinationUnitRef());
    // A mapping that reaches no address (a new one never applied, gone on
    // Cancel) has no CommsFail mappings of its own: "-1" is what "All Units"
    // and an unknown failed unit give too, and they stay.
    return key == QLatin1String("-1") ? QString() : key;
}

// Tells, without changing anything, which further mappings lose their purpose when all the given
// ones go. The set counts as a whole: with IO mappings A and B to one unit and a CommsFail mapping
// P for it, {A} yields nothing because B still reaches the unit, while {A, B} yields P. The result
// holds no duplicates and none of the given mappings.
std::vector<TMap*> TMaps::DependantsOf(const std::vector<const TMap*>& going) const
{
    const auto isGoing = [&going](const TMap* mapping) {
        return std::find(going.begin(), going.end(), mapping) != going.end();
    };
    std::vector<TMap*> dependants;
    const auto add = [&](TMap* mapping) {
        if (!isGoing(mapping) && std::find(dependants.begin(), dependants.end(), mapping) == dependants.end())
            dependants.push_back(mapping);
    };
    for (const TMap* mapping : going) {
        if (mapping->GetKind() == TMappingKind::CommsFail) {
            for (TMap* twin : CommsFailTwins(mapping))
                add(twin);
            continue;
        }
        if (mapping->GetKind() != TMappingKind::IO && mapping->GetKind() != TMappingKind::Startup)
            continue;
        const QString key = DependentPollKey(mapping);
        if (key.isEmpty())
            continue;
        bool reached = false;
        // CommsFail mappings are only collected at first, because a mapping later in the list may
        // still reach the address.
        std::vector<TMap*> polls;
        // The finder moves the index to its hit and the loop steps past it, so each match is seen
        // once.
        for (int index = 0; TMap* other = FindByDestinationOutputFrom(key, index); ++index) {
            if (other->GetKind() == TMappingKind::CommsFail)
                polls.push_back(other);
            else if (!isGoing(other) &&
                     (other->GetKind() == TMappingKind::IO || other->GetKind() == TMappingKind::Startup))
                reached = true;
        }
        if (!reached)
            for (TMap* poll : polls)
                add(poll);
    }
    return dependants;
}

// Deletes the CommsFail mappings for the address this mapping reaches, unless another IO or
// Startup mapping still reaches it. The mapping itself is still in the list and has to be left out
// of both searches. True when something was deleted.
bool TMaps::DeleteDependentPolls(TMap* mapping)
{
    const QString key = DependentPollKey(mapping);
    if (key.isEmpty())
        return false;
    for (int index = 0; TMap* other = FindByDestinationOutputFrom(key, index); ++index)
        if (other != mapping && (other->GetKind() == TMappingKind::IO || other->GetKind() == TMappingKind::Startup))
            return false;
    bool deleted = false;
    // After a removal the next item moves into the freed place, so the index advances only past an
    // item that stays.
    for (int index = 0; TMap* other = FindByDestinationOutputFrom(key, index);) {
        if (other != mapping && other->GetKind() == TMappingKind::CommsFail) {
            RemoveMapping(other);
            deleted = true;
        } else {
            ++index;
        }
    }
    return deleted;
}

void TMaps::DeleteCommsFailTwins(TMap* mapping)
{
    // The twins are collected completely before the first removal, so erasing from the list cannot
    // disturb the search, and the pointers to the remaining twins stay valid.
    for (TMap* twin : CommsFailTwins(mapping))
        RemoveMapping(twin);
}

// Twins are other CommsFail mappings with the same destination unit and the same destination I/O
// text. Source and repeaters are not compared. A destination that names no existing unit has no
// twins.
std::vector<TMap*> TMaps::CommsFailTwins(const TMap* mapping) const
{
    std::vector<TMap*> twins;
    const IUnitList* units = TheUnitList();
    const TUnit* destination = units && mapping ? units->FindByRef(mapping->GetDestinationUnitRef()) : nullptr;
    if (!destination)
        return twins;
    for (int i = Count() - 1; i >= 0; --i) {
        TMap* other = Item(i);
        if (other != mapping && other->GetKind() == TMappingKind::CommsFail &&
            units->FindByID(other->GetDestinationUnitRef()) == destination &&
            other->GetDestinationIOName() == mapping->GetDestinationIOName())
            twins.push_back(other);
    }
    return twins;
}

// Finds the gateway a copied mapping needs a link in and the location to start from. The user is
// asked at the first mapping to a gateway, and the answer is kept in `starts` for the following
// ones. Null means that no link is to be made.
TUnit* TMaps::GetDestinationPath(TMapping* mapping, TGatewayStarts& starts, QString& location)
{
    location = QStringLiteral("0");
    const IUnitList* units = TheUnitList();
    // The 240-C kind: the gateways and the N8 units, which keep incoming
    // mappings of their own.
    TUnit* gateway = units ? units->FindByRef(mapping->GetDestinationUnitRef()) : nullptr;
    if (!gateway || !gateway->IsType240C())
        return nullptr;
    const auto known =
        std::find_if(starts.begin(), starts.end(), [&](const auto& entry) { return entry.first == gateway; });
    if (known != starts.end()) {
        location = known->second;
    } else {
        MessageDlg(QStringLiteral("Select the starting location for mappings to ") + gateway->GetUnitName(),
                   TMsgDlgType::mtInformation, mbOK);
        int chosen = 0;
        if (gateway->SelectSourceIO(nullptr, int(TMappingKind::IO), chosen) == 1) {
            location = QString::number(chosen);
            starts.emplace_back(gateway, location);
        } else {
            // Without a choice the gateway's own output name serves as the location. It is not
            // remembered, so the next mapping to this gateway asks again.
            location = gateway->GetOutputName();
        }
    }
    // A location that is no number becomes -1 here and, like a negative one, gives no gateway.
    return TextToIntDef(location, -1) < 0 ? nullptr : gateway;
}

// Loads the other unit's rows into this list and then turns each into a copy. Until NewID has run,
// a loaded mapping still stands for the other unit's row, so deleting it would delete that row.
void TMaps::CopyMappingsFromUnit(const QString& sourceRef)
{
    const int first = Count();
    LoadMappingsOfSource(sourceRef);
    // Copies to a unit of the 240-C kind take its free locations, from the
    // one the user chooses once per unit.
    TGatewayStarts starts;
    // The mappings from `copied` on are still the other unit's rows.
    int copied = first;
    try {
        CopyLoadedMappings(first, starts, copied);
    } catch (...) {
        // The copy ends here: those not yet copied leave this list without
        // touching the other unit's rows (the unit's deletion removes the
        // copies made).
        FItems.erase(FItems.begin() + copied, FItems.end());
        throw;
    }
}

void TMaps::CopyLoadedMappings(int first, TGatewayStarts& starts, int& copied)
{
    for (int i = first; i < Count();) {
        // While NewID runs, this mapping still counts as not copied. If NewID throws, the caller
        // drops this one and those after it from the list.
        copied = i;
        TMap* copy = Item(i);
        // The new ID has to come first: the changes below are saved, and without it they would be
        // written to the other unit's row.
        copy->NewID();
        copied = i + 1;
        copy->SetSourceUnit(GetUnit().GetUnitID());
        copy->SetOutputInUse(true);
        // Only an IO mapping has a link there: a CommsFail mapping's
        // destination I/O is an output of the copy itself, and a start-up
        // poll has none.
        QString location;
        TUnit* gateway = copy->GetKind() == TMappingKind::IO ? GetDestinationPath(copy, starts, location) : nullptr;
        if (gateway) {
            // The I/O taken over belongs to the link of the original mapping, so it is cleared
            // before a location is sought for the copy.
            copy->SetDestinationIO(QStringLiteral("None"));
            // Running out of locations ends the whole copy.
            location = gateway->GetIONameByDirection(TextToIntDef(location, 0));
            bool linked = false;
            try {
                QString destinationIO;
                linked = gateway->FindIncomingMapping(copy, location, destinationIO);
                if (linked)
                    copy->SetDestinationIO(destinationIO);
            } catch (const EOutOfAddresses& e) {
                // Errors while linking are shown and end here, which leaves `linked` false; they
                // do not end the copy of the other mappings.
                ShowError(e.Message());
            } catch (const Exception&) {
                ShowError(QStringLiteral("Invalid I/O Register! Mapping not saved."));
            }
            if (!linked) {
                DeleteMappingByID(copy->GetID());
                continue;
            }
        }
        ++i;
    }
}

bool TMaps::CanEditCommsMapping(TMapping* mapping)
{
    // The check shows its warnings, and editing goes on whatever it returns.
    CheckCommsFailMapping(mapping);
    return true;
}

// ---- Lists and reports ---------------------------------------------------------------------------------

void TMaps::FillListView(ILegacyListView& view)
{
    view.Clear();
    for (const auto& item : FItems) {
        const TMap* mapping = item.get();
        // A source name without a number is not shown unless it says none: "DIN" is left out,
        // "DIN3" and "None" appear. The mapping stays in the list, so a view row is not a list
        // index; GetListRow ties the two.
        if (!NamesNone(mapping->GetSourceIOName()) && !HasDigit(mapping->GetSourceIOName()))
            continue;
        bool hashRoute = mapping->GetDestinationUnitRef().contains(QLatin1Char('#')) ||
                         mapping->GetDestinationIOName().contains(QLatin1Char('#'));
        for (int position = 1; position <= TMapping::RepeaterCount; ++position)
            hashRoute = hashRoute || mapping->GetRepeater(position).contains(QLatin1Char('#'));
        const QString& io = mapping->GetDestinationIOName();
        // Leaves out a destination I/O that has its "#" but no number yet: "DOT#" is skipped,
        // "DOT#1" is shown.
        if (hashRoute && io.contains(QLatin1Char('#')) && !HasDigit(io) && !NamesNone(io))
            continue;
        item->AddToListView(view);
    }
}

void TMaps::FillListViewInOrder(ILegacyListView& view, const QList<TMapping*>& ordered)
{
    view.Clear();
    // Each wanted pointer is compared with the items and not followed, so one that is no longer in
    // the list simply gives no row. The name tests of FillListView are not repeated here.
    for (TMapping* wanted : ordered)
        for (const auto& item : FItems)
            if (item.get() == wanted) {
                item->AddToListView(view);
                break;
            }
}

void TMaps::AddToReport(ILegacyMappingReport& report) const
{
    // A unit without mappings still gets one report row, with type "None" and a single blank in
    // each other field.
    if (FItems.empty()) {
        TMappingReportRow row;
        const QString blank = QStringLiteral(" ");
        row.Type = QStringLiteral("None");
        row.SourceIO = row.Invert = row.Destination = row.DestinationIO = blank;
        row.Repeaters.fill(blank);
        report.SetRowFields(row);
        return;
    }
    for (const auto& item : FItems)
        item->AddToReport(report);
}

// ---- Finding ---------------------------------------------------------------------------------------------

TMap* TMaps::FindByID(const QString& id) const
{
    const int index = IndexOfID(id);
    return index >= 0 ? Item(index) : nullptr;
}

int TMaps::IndexOfID(const QString& id) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->GetID() == id)
            return int(i);
    return -1;
}

TMap* TMaps::FindByRoute(const QString& destinationRef, const QString& destinationIOName, const QString& r1,
                         const QString& r2, const QString& r3, const QString& r4) const
{
    int index = 0;
    // The fifth repeater is asked for as none, so a mapping that uses all five is not found by
    // this form.
    return FindByRouteFrom(destinationRef, destinationIOName, {r1, r2, r3, r4, NoneRef}, index);
}

// The destination I/O must match as text, while the units are compared by address, so an ID and a
// "#" reference to the same address agree. The index stays on the hit; a caller that wants the
// next one has to raise it first. Without a hit it ends at Count().
TMap* TMaps::FindByRouteFrom(const QString& destinationRef, const QString& destinationIOName,
                             const std::array<QString, 5>& repeaters, int& index) const
{
    const QString destinationText = AddressText(destinationRef);
    std::array<QString, 5> repeaterTexts;
    for (std::size_t i = 0; i < repeaters.size(); ++i)
        repeaterTexts[i] = AddressText(repeaters[i]);
    for (; index < Count(); ++index) {
        const TMap* mapping = Item(index);
        if (mapping->GetDestinationIOName() != destinationIOName ||
            AddressText(mapping->GetDestinationUnitRef()) != destinationText)
            continue;
        bool same = true;
        for (int position = 1; same && position <= TMapping::RepeaterCount; ++position)
            same = AddressText(mapping->GetRepeater(position)) == repeaterTexts[std::size_t(position - 1)];
        if (same)
            return Item(index);
    }
    return nullptr;
}

TMap* TMaps::FindByDestinationAndPath(const QString& unitRef, const QStringList& path) const
{
    for (const auto& item : FItems)
        if (item->MatchesDestinationAndPath(unitRef, path))
            return item.get();
    return nullptr;
}

// A negative start counts as 0. To go on searching, pass the found index plus one; `found` is -1
// when nothing matched.
TMap* TMaps::FindByDestinationAddressAndPath(int address, const QList<int>& path, int start, int& found) const
{
    for (int i = std::max(0, start); i < Count(); ++i)
        if (Item(i)->MatchesDestinationAddressAndPath(address, path)) {
            found = i;
            return Item(i);
        }
    found = -1;
    return nullptr;
}

// Compares the stored text, so the same unit written as an ID and as a "#" reference counts as two
// destinations. FindIOMappingToUnit compares the units instead.
TMap* TMaps::FindByDestinationFrom(const QString& reference, int& index) const
{
    for (; index < Count(); ++index)
        if (Item(index)->GetDestinationUnitRef() == reference)
            return Item(index);
    return nullptr;
}

TMap* TMaps::FindByDestination(const QString& reference) const
{
    int index = 0;
    return FindByDestinationFrom(reference, index);
}

TMap* TMaps::FindByDestinationOutputFrom(const QString& addressText, int& index) const
{
    for (; index < Count(); ++index) {
        const TMap* mapping = Item(index);
        // Only an IO mapping with a named output is found by the address serving that output. A
        // CommsFail mapping's I/O is an output of the sending unit and a start-up poll has none,
        // so these are found by the address of their destination unit.
        const bool byUnit =
            mapping->GetDestinationIOName().startsWith(QLatin1Char('#')) || mapping->GetKind() != TMappingKind::IO;
        const QString key =
            byUnit ? AddressText(mapping->GetDestinationUnitRef()) : mapping->GetDestinationOutputAddress();
        if (key == addressText)
            return Item(index);
    }
    return nullptr;
}

// Both references are resolved to units before they are compared, so their form does not matter. A
// reference to no existing unit finds nothing, which keeps two unknown destinations from matching
// each other.
TMap* TMaps::FindIOMappingToUnit(const QString& reference) const
{
    const IUnitList* units = TheUnitList();
    const TUnit* target = units ? units->FindByRef(reference) : nullptr;
    if (!target)
        return nullptr;
    for (const auto& item : FItems)
        if (item->GetKind() == TMappingKind::IO && units->FindByRef(item->GetDestinationUnitRef()) == target)
            return item.get();
    return nullptr;
}

TMap* TMaps::FindFirstMatching(int& index, const std::function<bool(TMap*)>& predicate) const
{
    for (; index < Count(); ++index)
        if (predicate(Item(index)))
            return Item(index);
    return nullptr;
}

bool TMaps::ReferencesUnitText(const QString& text) const
{
    for (const auto& item : FItems) {
        if (item->GetDestinationUnitRef() == text)
            return true;
        for (int position = 1; position <= TMapping::RepeaterCount; ++position)
            if (item->GetRepeater(position) == text)
                return true;
    }
    return false;
}

// Compares destination and repeaters with the unit's ID only; a "#" reference to the same unit is
// not found. `mapping` is set only when the result is true.
bool TMaps::FindMappingReferencingUnit(const TUnit* unit, TMap*& mapping) const
{
    if (!unit)
        return false;
    const QString id = unit->GetUnitID();
    for (const auto& item : FItems) {
        bool referenced = item->GetDestinationUnitRef() == id;
        for (int position = 1; !referenced && position <= TMapping::RepeaterCount; ++position)
            referenced = item->GetRepeater(position) == id;
        if (referenced) {
            mapping = item.get();
            return true;
        }
    }
    return false;
}

bool TMaps::FindMappingReferencingAddress(const QString& addressText, TMap*& mapping) const
{
    const auto names = [&addressText](const QString& reference) {
        const QString text = AddressText(reference);
        // An unset or unconvertible reference never counts as a match, even when the text searched
        // for is itself the none reference or empty.
        return text != NoneRef && !text.isEmpty() && text == addressText;
    };
    for (const auto& item : FItems) {
        bool referenced = names(item->GetDestinationUnitRef());
        for (int position = 1; !referenced && position <= TMapping::RepeaterCount; ++position)
            referenced = names(item->GetRepeater(position));
        if (referenced) {
            mapping = item.get();
            return true;
        }
    }
    return false;
}

// Takes the first run of digits, at most three: "DOT2#1" gives 2, the number in front of the "#".
// Without a digit the result is false and `number` keeps its value.
bool TMaps::IONumberOfName(const QString& name, int& number)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("[0-9]{1,3}")).match(name);
    if (!match.hasMatch())
        return false;
    number = match.captured().toInt();
    return true;
}

// ---- IUnitMapList ----------------------------------------------------------------------------------------

bool TMaps::HasGatewayDestination() const
{
    const IUnitList* units = TheUnitList();
    if (!units)
        return false;
    for (const auto& item : FItems)
        if (const TUnit* unit = units->FindByRef(item->GetDestinationUnitRef()); unit && unit->Capabilities().Is240C)
            return true;
    return false;
}

bool TMaps::ReferencesUnit(const TUnit* unit) const
{
    TMap* mapping = nullptr;
    return FindMappingReferencingUnit(unit, mapping);
}

// Used when a unit goes: mappings that end in it are deleted, and mappings that only pass through
// it lose that hop. Each pass searches from the start again, because deleting one mapping can take
// its CommsFail mappings along and shift the list.
void TMaps::RemoveReferencesToUnit(const TUnit* unit)
{
    if (!unit)
        return;
    const IUnitList* units = TheUnitList();
    const TUnitAddressSet used = unit->GetUsedAddressSet();
    TMap* mapping = nullptr;
    // Every pass deletes a mapping or takes the unit off a route, so the
    // loop ends: a mapping whose destination is the unit goes whatever its
    // address.
    while (FindMappingReferencingUnit(unit, mapping)) {
        int address = -1;
        const bool addressUsed = units && units->RefToAddress(mapping->GetDestinationUnitRef(), address) &&
                                 address >= 0 && used.test(std::size_t(address & 0xFF));
        if (addressUsed || mapping->GetDestinationUnitRef() == unit->GetUnitID()) {
            DeleteMappingByID(mapping->GetID());
        } else {
            // Only a repeater names the unit here. Taking it off the route does not save the
            // mapping, so Save has to follow.
            mapping->RemoveRepeaterUnitMovingLink(unit);
            mapping->Save();
        }
    }
}

void TMaps::MarkOutputsInUse()
{
    for (const auto& item : FItems)
        item->SetOutputInUse(true);
}

bool TMaps::ReferencesAddress(int address) const
{
    TMap* mapping = nullptr;
    return FindMappingReferencingAddress(QString::number(address), mapping);
}

bool TMaps::HasMappingWithPath(const QString& destination, const QStringList& path) const
{
    return FindByDestinationAndPath(destination, path) != nullptr;
}

// ---- Driver ------------------------------------------------------------------------------------------------

bool TMaps::ProgramMappings(ILegacyDriver* driver)
{
    // Without a driver there is nothing to program, which counts as success.
    if (!driver)
        return true;
    bool result = true;
    const TProject* project = GetUnit().GetProject();
    // The project's encryption settings go to the unit before the mapping session starts. A
    // failure makes the final result false but does not stop the mappings from being programmed.
    if (TEncryptConfig* code = project ? project->GetEncryptConfig() : nullptr)
        result = code->ProgramToModule(*driver);
    if (!driver->StartProgrammingMapping()) {
        ShowError(QStringLiteral("Unable to initiate mapping programming."));
        return false;
    }
    TProgress& progress = TheProgress();
    for (const auto& item : FItems) {
        progress.StepMainText(QStringLiteral("Programming Mappings"));
        // A mapping that fails is reported and the rest are still sent, so one error does not
        // leave the later ones out. The session is closed in either case.
        if (!item->ProgramMapping(driver)) {
            result = false;
            ShowError(QStringLiteral("Error programming mapping."));
        }
    }
    if (!driver->StopProgrammingMapping()) {
        ShowError(QStringLiteral("Unable to close mapping programming."));
        result = false;
    }
    return result;
}

bool TMaps::ReadMappings(ILegacyDriver* driver)
{
    // Nothing is read without a driver, and nothing replaced.
    if (!driver)
        return true;
    const TProject* project = GetUnit().GetProject();
    if (TEncryptConfig* code = project ? project->GetEncryptConfig() : nullptr)
        code->CheckModuleEncryptionByDriver(*driver);
    if (!driver->StartReadingMapping()) {
        ShowError(QStringLiteral("Unable to initiate mapping loading."));
        return false;
    }
    // The unit's mappings are collected first; the list changes only once
    // the driver reported the end of them.
    std::vector<TDriverMapping> read;
    TProgress& progress = TheProgress();
    int failures = 0;
    for (;;) {
        progress.StepMainText(QStringLiteral("Loading Mappings"));
        TDriverMapping values;
        bool end = false;
        // A failed read is shown and tried again. The count covers failures in a row, since a good
        // read resets it; at ReadAttempts the method gives up with the old mappings untouched.
        if (!driver->ReadMappings(values, end)) {
            ShowError(QStringLiteral("Error in Reading Mapping.  ") + driver->ErrorText());
            if (++failures >= ReadAttempts)
                return false;
            continue;
        }
        failures = 0;
        // The end is tested before the limit, so a unit holding exactly MaxReadMappings mappings
        // is still read completely.
        if (end)
            break;
        // Bounds the loop for a unit that keeps delivering mappings and never reports the end.
        if (int(read.size()) >= MaxReadMappings) {
            ShowError(QStringLiteral("Error in Reading Mapping.  The unit reported more than ") +
                      QString::number(MaxReadMappings) + QStringLiteral(" mappings."));
            return false;
        }
        read.push_back(values);
    }
    // The old mappings and their rows go only now that the whole set has been read. The gateways
    // are not noted for reprogramming.
    DeleteAllMappings(false);
    const QString unitID = GetUnit().GetUnitID();
    // The list is empty at this point, so the new names count up from "Mapping0".
    for (const TDriverMapping& values : read)
        AddNewMapping(Count(), unitID)->ReadMapping(values);
    // Mappings read from a unit can name others by "#" address; they are turned into unit IDs once
    // all of them are in the list.
    ResolveAllUnitRefs();
    return true;
}
