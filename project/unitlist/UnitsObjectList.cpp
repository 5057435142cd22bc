// The project's unit list: creation, the unit types, the project load,
// adding, deleting and finding units, the visits of every unit and the check
// of a connected unit. Address checks, route resolution and the address map
// are in the other UnitsObject*.cpp files.
#include "foundation/core/Globals.h"
#include "foundation/objects/RememberedCast.h"
#include "project/unitlist/UnitGoing.h"
#include "project/unitlist/UnitTexts.h"
#include "project/unitlist/UnitsObject.h"

#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/ConfigDBObject.h"
#include "foundation/text/TextConversions.h"
#include "foundation/text/TextKeys.h"
#include "foundation/text/Utilities.h"
#include "foundation/text/VersionObj.h"
#include "project/folder/CustomDBObject.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <span>
#include <vector>

const QString TUnits::UnitTypesSection = QStringLiteral("UNIT_TYPES");
const QString TUnits::SerialTranslationSection = QStringLiteral("UNIT_TYPE_TRANSLATION_SERIAL");
const QString TUnits::RadioTranslationSection = QStringLiteral("UNIT_TYPE_TRANSLATION_RADIO");
const QString TUnits::ProtocolTypesSection = QStringLiteral("PROTOCOL_TYPES");
const QString TUnits::HostlessSerialUnitsVersion = QStringLiteral("1.40.0.205");

const QStringList ConfiguredModelNames = {QStringLiteral("240R-MR"),       QStringLiteral("240R-MT"),
                                          QStringLiteral("720R-MR"),       QStringLiteral("720R-MT"),
                                          QStringLiteral("260S-11 (DIO)"), QStringLiteral("260S-12 (AIN)"),
                                          QStringLiteral("260S-13 (AOT)"), QStringLiteral("260S-14 (IAO)")};

namespace {

QString Normalised(const QString& text)
{
    return text.trimmed().toUpper();
}

// The "name=value" lines as pairs (split at the first "=").
QList<TUnitTypeTranslation> Translations(const QStringList& lines)
{
    QList<TUnitTypeTranslation> entries;
    for (const QString& line : lines) {
        const qsizetype separator = line.indexOf(QLatin1Char('='));
        if (separator < 0)
            entries.append({line, QString()});
        else
            entries.append({line.left(separator), line.mid(separator + 1)});
    }
    return entries;
}

// Steps of a list operation that go on after one failed.
template <class F> void Quietly(F&& step) noexcept
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

EUnitsUnknownUnitType::EUnitsUnknownUnitType(const QString& modelText)
    : Exception(modelText + QStringLiteral(" is not recognised as an available unit type!") + CRLF +
                QStringLiteral("Please contact the application vender"))
{}

std::unique_ptr<IProjectUnitList> CreateProjectUnitList(TProjectBase& project)
{
    return std::make_unique<TUnits>(project);
}

// ---- The lookup index -------------------------------------------------------------------------------

namespace {

// The hash of an ID in the index.
std::size_t IDHash(QStringView id)
{
    return std::size_t(QuickTextHash(id) >> 32);
}

} // namespace

// The units by ID (the first unit of each ID) in a table of open addressing,
// and the owners of each address.
struct TUnits::TLookupIndex
{
    struct TSlot
    {
        QString ID;
        TUnit* Unit = nullptr; // nil: a free slot
        std::size_t Hash = 0;
    };
    std::vector<TSlot> ByID; // a power of two of slots, at most half used
    // Whether an ID of ByID has the "#" form.
    bool HashIDs = false;
    // Every address a unit holds and the unit (once per address), by
    // address; the units of an address in list order.
    std::vector<int> Addresses;
    std::vector<TUnit*> Owners;
    // When the addresses span a small range: where the owners of each
    // address from Low on start in Owners (one more for the end).
    int Low = 0;
    std::vector<std::size_t> Starts;
    // What the units of ByID carry while this index holds them (each index
    // has its own).
    quint64 Mark = 0;

    // The slot of the ID: its own, or the free one where it would go.
    TSlot& SlotOf(QStringView id, std::size_t hash)
    {
        const std::size_t mask = ByID.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            TSlot& slot = ByID[i];
            if (!slot.Unit || (slot.Hash == hash && SameUnitText(slot.ID, id)))
                return slot;
        }
    }
    TUnit* FindID(QStringView id) const { return const_cast<TLookupIndex*>(this)->SlotOf(id, IDHash(id)).Unit; }
    std::span<TUnit* const> OwnersOf(int address) const
    {
        if (!Starts.empty()) {
            const qint64 offset = qint64(address) - Low;
            if (offset < 0 || offset >= qint64(Starts.size()) - 1)
                return {};
            const std::size_t first = Starts[std::size_t(offset)];
            return {Owners.data() + first, Starts[std::size_t(offset) + 1] - first};
        }
        const auto [first, last] = std::equal_range(Addresses.begin(), Addresses.end(), address);
        return {Owners.data() + (first - Addresses.begin()), std::size_t(last - first)};
    }
};

TUnitLookupScope::TUnitLookupScope(TUnits& units) : FUnits(units)
{
    FUnits.HoldLookups();
}

TUnitLookupScope::~TUnitLookupScope()
{
    FUnits.ReleaseLookups();
}

void TUnits::HoldLookups()
{
    ++FLookupDepth;
}

void TUnits::ReleaseLookups()
{
    if (--FLookupDepth == 0)
        FLookup.reset();
}

const TUnits::TLookupIndex* TUnits::BuildLookup() const
{
    auto index = std::make_unique<TLookupIndex>();
    const QList<TUnit*> units = Units();
    static std::atomic<quint64> lastMark{0};
    index->Mark = ++lastMark;
    // The first unit of an ID wins (and carries the mark).
    std::size_t capacity = 16;
    while (capacity < std::size_t(units.size()) * 2)
        capacity *= 2;
    index->ByID.resize(capacity);
    for (TUnit* unit : units) {
        QString id = unit->GetUnitID();
        const std::size_t hash = IDHash(id);
        TLookupIndex::TSlot& slot = index->SlotOf(id, hash);
        if (slot.Unit)
            continue;
        index->HashIDs = index->HashIDs || IsUnitHashRef(id);
        slot = {std::move(id), unit, hash};
        unit->FLookupMark = index->Mark;
    }
    struct TOwner
    {
        int Address;
        TUnit* Unit;
    };
    std::vector<TOwner> owners;
    owners.reserve(std::size_t(units.size()) * 2);
    for (TUnit* unit : units) {
        if (const IUnitAddresses* addresses = unit->GetAddresses()) {
            const std::size_t first = owners.size();
            for (int i = 0; i < addresses->Count(); ++i) {
                qint32 number = 0;
                if (!TryTrimmedTextToInt(addresses->AddressText(i), number))
                    continue;
                // A unit that holds an address twice owns it once.
                const bool known = std::any_of(owners.begin() + std::ptrdiff_t(first), owners.end(),
                                               [number](const TOwner& owner) { return owner.Address == number; });
                if (!known)
                    owners.push_back({number, unit});
            }
        }
    }
    // By address, the owners of an address in list order: counted into
    // place when the addresses span a small range (the starts of the
    // addresses are then kept), sorted otherwise.
    constexpr qint64 LargestDirectRange = 4096;
    const auto [lowest, highest] = std::minmax_element(
        owners.begin(), owners.end(), [](const TOwner& a, const TOwner& b) { return a.Address < b.Address; });
    if (!owners.empty() && qint64(highest->Address) - lowest->Address < LargestDirectRange) {
        const int low = lowest->Address;
        const std::size_t range = std::size_t(qint64(highest->Address) - low + 1);
        index->Low = low;
        std::vector<std::size_t>& starts = index->Starts;
        starts.assign(range + 1, 0);
        for (const TOwner& owner : owners)
            ++starts[std::size_t(owner.Address - low) + 1];
        for (std::size_t offset = 1; offset <= range; ++offset)
            starts[offset] += starts[offset - 1];
        index->Addresses.resize(owners.size());
        index->Owners.resize(owners.size());
        // Each start serves as the next place of its address, and ends as
        // the start of the next address: moved back one after.
        for (const TOwner& owner : owners) {
            const std::size_t at = starts[std::size_t(owner.Address - low)]++;
            index->Addresses[at] = owner.Address;
            index->Owners[at] = owner.Unit;
        }
        for (std::size_t offset = range; offset > 0; --offset)
            starts[offset] = starts[offset - 1];
        starts[0] = 0;
    } else {
        std::stable_sort(owners.begin(), owners.end(),
                         [](const TOwner& a, const TOwner& b) { return a.Address < b.Address; });
        index->Addresses.reserve(owners.size());
        index->Owners.reserve(owners.size());
        for (const TOwner& owner : owners) {
            index->Addresses.push_back(owner.Address);
            index->Owners.push_back(owner.Unit);
        }
    }
    FLookup = std::move(index);
    return FLookup.get();
}

const TUnit* TUnits::FirstUnitOfIDOf(const TUnit* unit) const
{
    // A listed unit's ID does not change (it is given before the unit is
    // added), so the unit the index holds under it stays the first of it.
    const TLookupIndex* index = Lookup();
    if (index && unit->FLookupMark == index->Mark)
        return unit;
    return FindByID(unit->GetUnitID());
}

bool TUnits::MayHoldHashID() const
{
    const TLookupIndex* index = Lookup();
    return !index || index->HashIDs;
}

void TUnits::InvalidateLookups()
{
    FLookup.reset();
    ForgetRoutes();
}

void TUnits::UnitsChanged(TUnitBase* removed)
{
    InvalidateLookups();
    TUnit* unit = dynamic_cast<TUnit*>(removed);
    if (!unit)
        return;
    FOrphanVirtualUnits.removeAll(unit);
    FAddressMap.RemoveUnit(unit);
    for (TUnit* other : Units())
        other->RemoveChildUnit(unit);
}

// ---- Creation -------------------------------------------------------------------------------------

TUnits::TUnits(TProjectBase& project) : TUnitsBase(project)
{
    SetTheUnitList(this);
}

TUnits::~TUnits()
{
    AnnounceListClosing();
    FAddressMap.Clear();
    FOrphanVirtualUnits.clear();
    // The units go in list order, each while the rest of the list is there
    // for it to look at. Each image a unit frees writes its record again at
    // the end of its file: in list order a project's files come out as they
    // were when nothing changed.
    while (GetCount() > 0)
        Quietly([this] { Delete(0).reset(); });
}

// (The lists asked about are nearly always of one class.)
TUnits* TUnits::AsUnits(IObjectInterface* object)
{
    static thread_local TRememberedCast<TUnits> asUnits;
    return asUnits(object);
}

TUnits* TUnits::AsUnits(IUnitList* list)
{
    static thread_local TRememberedCast<TUnits> asUnits;
    return asUnits(list);
}

TUnits* TUnits::AsUnits(IProjectUnitList* list)
{
    static thread_local TRememberedCast<TUnits> asUnits;
    return asUnits(list);
}

QList<TUnit*> TUnits::Units() const
{
    // While the load runs after making the units, they are the ones it made
    // (none is added or removed before it ends; a count that differs goes
    // back to the walk).
    if (FLoadedUnits && FLoadedUnits->size() == GetCount())
        return *FLoadedUnits;
    // After the load, its units while no entry was added, removed or
    // replaced since.
    if (FUnitsAfterLoadChanges == EntryChanges())
        return FUnitsAfterLoad;
    return GetItemsOfClass<TUnit>();
}

TUnit* TUnits::UnitItem(int index) const
{
    return TUnit::AsUnit(GetItem(index));
}

// ---- Unit types --------------------------------------------------------------------------------------

void TUnits::LoadPendingUnitTypes()
{
    FUnitTypesPending = false;
    LoadUnitTypes();
    BuildModelLists();
}

void TUnits::LoadUnitTypes()
{
    UnitTypes();
    FUnitTypes.clear();
    FSerialTranslation.clear();
    FRadioTranslation.clear();
    FHasUnitTypes = false;
    try {
        const TConfigDB* settings = ConfigDB();
        if (!settings)
            throw EConfigDBException(QStringLiteral("No application settings"));
        FUnitTypes.append(QStringLiteral("NONE"));
        FSerialTranslation = Translations(settings->ReadSectionValues(SerialTranslationSection));
        FRadioTranslation = Translations(settings->ReadSectionValues(RadioTranslationSection));
        FUnitTypes.append(settings->ReadSection(UnitTypesSection));
        FUnitTypes.append(ConfiguredModelNames);
        FHasUnitTypes = true;
    } catch (const std::exception&) {
        FUnitTypes.clear();
    }
    FProtocolTypes.clear();
    FHasProtocolTypes = false;
    try {
        if (const TConfigDB* settings = ConfigDB()) {
            FProtocolTypes = settings->ReadSection(ProtocolTypesSection);
            FHasProtocolTypes = true;
        }
    } catch (const std::exception&) {
        FProtocolTypes.clear();
    }
}

void TUnits::BuildModelLists()
{
    UnitTypes();
    FRadioModels.clear();
    FSerialModels.clear();
    // An entry is left out of the radio list only when its type is a serial
    // but no radio node, and out of the serial list only when it is a radio
    // but no serial node.
    for (const TUnitTypeTranslation& entry : FRadioTranslation) {
        const int code = UnitTypeCodeForModel(entry.Name);
        if (!Normalised(entry.Value).isEmpty() && (IsRadioNodeTypeCode(code) || !IsSerialNodeTypeCode(code)))
            FRadioModels.append(Normalised(entry.Value));
    }
    for (const TUnitTypeTranslation& entry : FSerialTranslation) {
        const int code = UnitTypeCodeForModel(entry.Name);
        if (!Normalised(entry.Value).isEmpty() && (IsSerialNodeTypeCode(code) || !IsRadioNodeTypeCode(code)))
            FSerialModels.append(Normalised(entry.Value));
    }
}

QString TUnits::TranslateUnitType(const QString& modelText) const
{
    UnitTypes();
    const QString wanted = Normalised(modelText);
    for (const QList<TUnitTypeTranslation>* list : {&FSerialTranslation, &FRadioTranslation})
        for (const TUnitTypeTranslation& entry : *list)
            if (Normalised(entry.Value) == wanted)
                return Normalised(entry.Name);
    throw EUnitsUnknownUnitType(modelText);
}

QString TUnits::TranslateTypeName(const QString& typeName, bool radio) const
{
    UnitTypes();
    const QString wanted = Normalised(typeName);
    for (const TUnitTypeTranslation& entry : radio ? FRadioTranslation : FSerialTranslation) {
        if (Normalised(entry.Name) != wanted)
            continue;
        const QString value = Normalised(entry.Value);
        return value.isEmpty() ? typeName : value;
    }
    return typeName;
}

// ---- The project load -----------------------------------------------------------------------------------

void TUnits::Load()
{
    TUnitLookupScope lookups(*this);
    const TUnitTypeSettingsScope typeSettings;
    const TDecimalSeparatorScope decimalSeparator;
    // The list's own values of Config.Dat (IDNumb, the default radio
    // network); the units come from their rows.
    LoadFromDatabase(false);
    QList<TUnit*> loaded = LoadLegacyUnits();
    // The list of units, taken once for the load's visits of every unit
    // (the units made, when the list holds nothing else).
    if (loaded.size() != GetCount())
        loaded = GetItemsOfClass<TUnit>();
    FUnitsAfterLoad.clear();
    FUnitsAfterLoadChanges = ~quint64(0);
    const quint64 loadedChanges = EntryChanges();
    FLoadedUnits = &loaded;
    const auto forget = qScopeGuard([this] { FLoadedUnits = nullptr; });
    FUnitTypesPending = true;
    LoadAllMappings();
    const TProject* project = GetProject();
    LinkVirtualUnits(project && project->GetVersion().CompareWithText(HostlessSerialUnitsVersion) < 0);
    ResolveAllMappingRefs();
    AfterLoadAll();
    if (EntryChanges() == loadedChanges && loaded.size() == GetCount()) {
        FUnitsAfterLoad = loaded;
        FUnitsAfterLoadChanges = loadedChanges;
    }
}

QList<TUnit*> TUnits::LoadLegacyUnits()
{
    TUnitsDB* table = UnitsDB();
    const int rows = table ? table->GetLiveCount() : 0;
    const int step = rows > 0 ? 100 / rows : 100;
    QList<TUnit*> made;
    if (rows == 0)
        return made;
    made.reserve(rows);
    // Each unit's addresses come from one pass over the Address table, its
    // element from one over the Units element.
    TAddressRowIndex addressRows;
    const TUnitElementIndexScope unitElements;
    TProgress& progress = TheProgress();
    // The class of each model text, found once (the units of a project are
    // of a few models, mostly one after another: the last one is kept).
    TTextKeyMap<const TUnitModelClass*> classes;
    QString lastType;
    const TUnitModelClass* lastClass = nullptr;
    bool hasLast = false;
    for (int row = 0; row < rows; ++row) {
        progress.CheckCancel();
        // The row is read once, here, for the list and the unit; a row whose
        // record cannot be read gives its name and type alone, and the unit
        // then reads it again (and fails there, as it would have).
        TUnitsRecord record;
        bool readWhole = false;
        try {
            readWhole = table->ReadRecord(row, record);
        } catch (...) {
        }
        QString nameRead;
        QString typeRead;
        if (!readWhole && !table->ReadNameAndType(row, nameRead, typeRead))
            continue;
        // (The unit takes the record's texts: these are used before.)
        const QString& name = readWhole ? record.NAME : nameRead;
        const QString& type = readWhole ? record.TYPE : typeRead;
        progress.SetMainText(name);
        // A model without a unit class makes no unit; its rows stay as they
        // are.
        if (!hasLast || !SameUnitText(type, lastType)) {
            auto known = classes.find(type);
            if (known == classes.end())
                known = classes.emplace(type, UnitClassForModel(type)).first;
            lastType = type;
            lastClass = known->second;
            hasLast = true;
        }
        const TUnitModelClass* unitClass = lastClass;
        if (!unitClass || !unitClass->Create)
            continue;
        TUnitCreateParams params;
        params.NewUnit = false;
        params.RowIndex = row;
        params.TypeName = type;
        params.AddressMode = 0;
        params.ProtocolTypeIndex = 0xFFFF;
        params.Record = readWhole ? &record : nullptr;
        std::unique_ptr<TUnit> unit = CreateUnitOfClass(unitClass, params);
        unit->BindToXMLByID(GetDocument());
        unit->LoadFromDatabaseJustBound(true);
        made.append(unit.get());
        Add(std::move(unit));
        UnitsChanged(nullptr);
        progress.StepBy(step);
    }
    return made;
}

void TUnits::LoadAllMappings()
{
    const TMappingsDB* mappings = MappingsDB();
    const TMaps240cDB* images = Maps240cDB();
    FMappingLoadTotal = (mappings ? mappings->GetLiveCount() : 0) + (images ? images->GetLiveCount() : 0);
    FMappingLoadCount = 0;
    FMappingLoadPercentUntil = 0;
    TProgress& progress = TheProgress();
    progress.SetPosition(0);
    progress.SetTexts(QStringLiteral("Loading Mappings..."), QString());
    LoadRemoteRows();
    LoadImageMappingRows();
    LoadMappingRows();
    LoadUserConfigsAll();
}

void TUnits::LoadRemoteRows()
{
    TRmts240cDB* table = Rmts240cDB();
    const int rows = table ? table->GetLiveCount() : 0;
    for (int row = 0; row < rows; ++row) {
        TRmts240cRecord record;
        if (!table->ReadRecord(row, record))
            continue;
        // A "#" and plain digits is the unit at that number, as its address
        // text finds it; any other reference goes through its text.
        TUnit* gateway = nullptr;
        qint32 number = 0;
        if (IsUnitHashRef(record.LOCALADDR) && ReadPlainDecimalDigits(QStringView(record.LOCALADDR).mid(1), number)) {
            gateway = FindByAddress(number);
        } else {
            QString addressText;
            if (!RefToAddressText(record.LOCALADDR, addressText))
                continue;
            gateway = FindByAddressText(addressText);
        }
        if (gateway && gateway->IsType240C() && gateway->GetMaps())
            gateway->GetMaps()->LoadRemoteRow(record);
    }
}

void TUnits::LoadImageMappingRows()
{
    TMaps240cDB* table = Maps240cDB();
    const int rows = table ? table->GetLiveCount() : 0;
    // Taking a row adds a mapping to a gateway, never a unit to the list
    // (nor changes a unit's type): the gateways are found once.
    QList<TUnit*> gateways;
    if (rows > 0)
        for (TUnit* unit : Units())
            if (unit->IsType240C())
                gateways.append(unit);
    TProgress& progress = TheProgress();
    for (int row = 0; row < rows; ++row) {
        TMaps240cRecord record;
        if (table->ReadRecord(row, record)) {
            for (TUnit* unit : std::as_const(gateways))
                if (unit->GetMaps() && unit->GetMaps()->TakeImageMappingRow(record))
                    break;
        }
        StepMappingLoad(progress);
    }
}

void TUnits::LoadMappingRows()
{
    TMappingsDB* table = MappingsDB();
    const int rows = table ? table->GetLiveCount() : 0;
    // A unit's rows mostly follow each other: the unit of the last source
    // is kept for the next row of the same source. Each row is read once,
    // here, into one record (a read fills every field); the mapping list
    // takes its texts.
    // (Taking a row changes neither the unit's kind nor its mapping list:
    // the list that takes the rows of a source is found with its unit.)
    QString lastSource;
    IUnitMapList* lastMaps = nullptr;
    bool found = false;
    // The sources mostly follow the order the units were loaded in: the
    // next loaded unit is tried before the index (when it is the first of
    // its ID, it is the unit FindByID finds).
    const QList<TUnit*> loaded = FLoadedUnits ? *FLoadedUnits : QList<TUnit*>();
    qsizetype nextLoaded = 0;
    TProgress& progress = TheProgress();
    TMappingsRecord record;
    for (int row = 0; row < rows; ++row) {
        if (table->ReadRecord(row, record)) {
            if (!found || !SameUnitText(record.FRMADDR, lastSource)) {
                TUnit* unit = nullptr;
                TUnit* next = nextLoaded < loaded.size() ? loaded[nextLoaded] : nullptr;
                if (next && SameUnitText(next->GetUnitID(), record.FRMADDR) && FirstUnitOfIDOf(next) == next) {
                    unit = next;
                    ++nextLoaded;
                } else {
                    unit = FindByID(record.FRMADDR);
                }
                lastMaps = unit && unit->LoadsMappingTableRows() && !unit->IsType240C() ? unit->GetMaps() : nullptr;
                lastSource = record.FRMADDR;
                found = true;
            }
            if (lastMaps)
                lastMaps->LoadMappingRecord(row, std::move(record));
        }
        progress.SetPosition(StepMappingLoadPercent());
    }
}

void TUnits::StepMappingLoad(TProgress& progress)
{
    progress.SetPosition(StepMappingLoadPercent());
}

void TUnits::NextMappingLoadPercent()
{
    FMappingLoadPercent = ProgressPercent(FMappingLoadCount, FMappingLoadTotal);
    FMappingLoadPercentUntil = ProgressPercentHoldsUntil(FMappingLoadCount, FMappingLoadTotal);
}

void TUnits::LinkVirtualUnits(bool olderProject)
{
    FOrphanVirtualUnits.clear();
    const QList<TUnit*> units = Units();
    for (TUnit* unit : units)
        unit->ClearChildUnits();
    // Joins the unit to its host and gives it the host's address as its
    // secondary address.
    const auto join = [](TUnit* unit, TUnit* parent) {
        parent->AddChildUnit(unit);
        if (parent->GetAddress() != unit->GetSecondaryAddress())
            unit->SetOffsetFromSecondaryAddress(parent->GetAddress());
    };
    for (TUnit* unit : units) {
        if (!unit->HasVirtualAddress())
            continue;
        const QString parentID = unit->GetParentUnitID();
        if (!parentID.isEmpty()) {
            if (TUnit* parent = FindByID(parentID)) {
                join(unit, parent);
            } else {
                FOrphanVirtualUnits.append(unit);
                unit->SetParentUnitID(QString());
                unit->SaveUnitRow();
            }
        } else if (olderProject) {
            if (TUnit* host = unit->GetHostUnit()) {
                unit->SetParentUnitID(host->GetUnitID());
                unit->SaveUnitRow();
                join(unit, host);
            } else {
                FOrphanVirtualUnits.append(unit);
            }
        } else {
            FOrphanVirtualUnits.append(unit);
        }
    }
}

void TUnits::MarkMappedOutputs()
{
    for (TUnit* unit : Units())
        unit->MarkMappedOutputs();
}

// ---- Adding and deleting -----------------------------------------------------------------------------------

std::unique_ptr<TUnit> TUnits::CreateUnitForModel(bool newUnit, int rowIndex, const QString& model,
                                                  const QString& parentID, int addressMode, bool skipAddressChoice,
                                                  quint16 protocolTypeIndex)
{
    TUnitCreateParams params;
    params.NewUnit = newUnit;
    params.RowIndex = rowIndex;
    params.TypeName = model;
    params.ParentUnitID = parentID;
    params.AddressMode = addressMode;
    params.SkipAddressChoice = skipAddressChoice;
    params.ProtocolTypeIndex = protocolTypeIndex;
    return CreateUnitOfClass(UnitClassForModel(model), params);
}

std::unique_ptr<TUnit> TUnits::CreateUnitOfClass(const TUnitModelClass* unitClass, const TUnitCreateParams& params)
{
    std::unique_ptr<TUnitBase> made = ::CreateUnitOfClass(unitClass, this);
    TUnit* const created = made ? made->AsProjectUnit() : nullptr;
    if (!created)
        throw EUnitsUnknownUnitType(params.TypeName);
    made.release();
    std::unique_ptr<TUnit> unit(created);
    unit->Create(params);
    return unit;
}

TUnit* TUnits::AddCreated(std::unique_ptr<TUnit> unit)
{
    TUnit* added = unit.get();
    Add(std::move(unit));
    UnitsChanged(nullptr);
    return added;
}

TUnit* TUnits::AddUnitEx(int rowIndex, const QString& model, const QString& parentID, int addressMode,
                         quint16 protocolTypeIndex)
{
    TUnit* unit = nullptr;
    try {
        unit = AddCreated(CreateUnitForModel(true, rowIndex, model, parentID, addressMode, false, protocolTypeIndex));
    } catch (const EUnitException&) {
        // The unit showed why, or the user declined; nothing was kept.
    }
    ProjectHost().ClearCompiledFlag();
    if (!unit)
        return nullptr;
    TDocumentSaveBatch batch;
    unit->BindToXMLByID(GetDocument());
    unit->SaveToDatabase(true);
    SaveDocumentFile(GetDocument());
    batch.Commit();
    return unit;
}

TUnit* TUnits::AddUnit(int rowIndex, const QString& model, quint16 protocolTypeIndex)
{
    return AddUnitEx(rowIndex, model, QString(), 1, protocolTypeIndex);
}

TUnit* TUnits::AddUnitUnder(int rowIndex, const QString& model, TUnit* parent, quint16 protocolTypeIndex)
{
    if (!parent)
        return nullptr;
    return AddUnitEx(rowIndex, model, parent->GetUnitID(), 2, protocolTypeIndex);
}

TUnit* TUnits::AddUnitSilently(int rowIndex, const QString& model, const QString& parentID, quint16 protocolTypeIndex)
{
    TUnit* unit = nullptr;
    try {
        unit = AddCreated(
            CreateUnitForModel(true, rowIndex, model, parentID, parentID.isEmpty() ? 1 : 2, true, protocolTypeIndex));
    } catch (const EUnitException&) {
    }
    ProjectHost().ClearCompiledFlag();
    return unit;
}

TUnit* TUnits::AddUnitToProject(bool newUnit, const QString& model, const QString& parentID, int addressMode,
                                bool skipAddressChoice, quint16 protocolTypeIndex)
{
    std::unique_ptr<TUnit> unit =
        CreateUnitForModel(newUnit, GetCount(), model, parentID, addressMode, skipAddressChoice, protocolTypeIndex);
    TUnit* added = unit.get();
    TUnitsBase::AddUnit(std::move(unit));
    return IndexOf(added) >= 0 ? added : nullptr;
}

int TUnits::IndexOfID(const QString& id) const
{
    if (id == QLatin1String("-1"))
        return -1;
    for (int i = 0; i < GetCount(); ++i)
        if (const TUnit* unit = UnitItem(i); unit && unit->GetUnitID() == id)
            return i;
    return -1;
}

void TUnits::DeleteUnitByID(const QString& id)
{
    TUnit* unit = FindByID(id);
    if (!unit) {
        MessageDlg(QStringLiteral("An Error Occured.  Unit was not deleted!"), TMsgDlgType::mtError, mbOK);
        return;
    }
    // A broadcast group's members name it no more, whichever command
    // deletes it (Delete Unit, Change Unit Type). Should storing that fail,
    // the unit still goes; the failure passes on afterwards.
    std::exception_ptr membersFailure;
    try {
        unit->ReleaseBroadcastMembers();
    } catch (...) {
        membersFailure = std::current_exception();
    }
    // Whoever holds the unit lets go before its records go. The unit leaves
    // the list and is freed also when deleting its records fails part way;
    // the failure then passes on. Whoever shows rows of the other units then
    // reads them again: the unit's mappings took their links and marks at
    // other units with them.
    AnnounceUnitGoing({TUnitGoing::Deleted, unit, nullptr});
    const auto othersChanged = qScopeGuard([unit] { AnnounceOthersChanged(unit); });
    try {
        unit->DeleteUnit();
    } catch (...) {
        RemoveUnit(unit).reset();
        throw;
    }
    RemoveUnit(unit).reset();
    if (membersFailure)
        std::rethrow_exception(membersFailure);
}

bool TUnits::ConfirmDeleteUnit(TUnit* unit)
{
    if (!unit)
        return true;
    const IUnitAddresses* addresses = unit->GetAddresses();
    const int addressCount = addresses ? addresses->Count() : 0;
    bool answered = false;
    for (int a = 0; a < addressCount; ++a) {
        for (TUnit* other : Units()) {
            if (other == unit || !other->HasMappingsTo(unit))
                continue;
            if (!answered) {
                if (MessageDlg(QStringLiteral("This unit is used in one or more mappings. Delete all mappings that "
                                              "use this unit?"),
                               TMsgDlgType::mtWarning, mbOKCancel) != mrOk)
                    return false;
                if (MessageDlg(QStringLiteral("All units that have mappings to this unit will have to be "
                                              "reprogrammed. Are you sure?"),
                               TMsgDlgType::mtWarning, mbYesNo) != mrYes)
                    return false;
                answered = true;
            }
            other->DeleteMappingsTo(unit);
        }
    }
    // Told also when a step fails part way: what was freed by then is gone.
    const auto othersChanged = qScopeGuard([unit] { AnnounceOthersChanged(unit); });
    ReleaseReferencesTo(unit);
    return true;
}

TSeam<TLeavingUnitReferences>& LeavingUnitReferencesSeam()
{
    static TSeam<TLeavingUnitReferences> seam;
    return seam;
}

void TUnits::ReleaseReferencesTo(TUnit* unit)
{
    // Its own mappings give up their links before it is named otherwise.
    if (IUnitMapList* maps = unit->GetMaps())
        maps->DeleteAllMappings(true);
    const int address = HashRefToUnitAddress(UnitAddressTextToHashRef(unit->GetAddressText().trimmed()));
    const QString reference = address > 0 ? UnitAddressToHashRef(address) : QStringLiteral("-1");
    const QString id = unit->GetUnitID();
    const TLeavingUnitReferences& routes = LeavingUnitReferencesSeam().Get();
    for (TUnit* other : Units()) {
        if (other == unit)
            continue;
        if (routes)
            routes(*other, *unit, reference);
        // An N8 unit's incoming mappings (the unit lists of the N8 model).
        other->ReplaceMappingUnit(unit, id, reference);
    }
}

// ---- Finding -------------------------------------------------------------------------------------------------

TUnit* TUnits::FindByID(const QString& id) const
{
    if (const TLookupIndex* index = Lookup())
        return index->FindID(id);
    for (int i = 0; i < GetCount(); ++i)
        if (TUnit* unit = UnitItem(i); unit && unit->GetUnitID() == id)
            return unit;
    return nullptr;
}

QList<TUnit*> TUnits::ListUnitsOwningAddress(int address) const
{
    if (const TLookupIndex* index = Lookup()) {
        const std::span<TUnit* const> owners = index->OwnersOf(address);
        return QList<TUnit*>(owners.begin(), owners.end());
    }
    QList<TUnit*> owners;
    for (TUnit* unit : Units())
        if (unit->HoldsAddress(address))
            owners.append(unit);
    return owners;
}

TUnit* TUnits::FindByAddress(int address) const
{
    QList<TUnit*> scratch;
    const std::span<TUnit* const> owners = OwnersOfAddress(address, scratch);
    return owners.empty() ? nullptr : owners.front();
}

std::span<TUnit* const> TUnits::OwnersOfAddress(int address, QList<TUnit*>& scratch) const
{
    if (const TLookupIndex* index = Lookup())
        return index->OwnersOf(address);
    scratch = ListUnitsOwningAddress(address);
    return {scratch.constData(), std::size_t(scratch.size())};
}

TUnit* TUnits::FindByAddressAndSecondary(const QString& addressText, int secondaryAddress) const
{
    qint32 address = 0;
    if (!TryTrimmedTextToInt(addressText, address))
        return nullptr;
    return FindByAddressNumberAndSecondary(address, secondaryAddress);
}

TUnit* TUnits::FindByAddressNumberAndSecondary(int address, int secondaryAddress) const
{
    QList<TUnit*> scratch;
    for (TUnit* unit : OwnersOfAddress(address, scratch))
        if (unit->GetSecondaryAddress() == secondaryAddress)
            return unit;
    return nullptr;
}

TUnit* TUnits::FindPlainRadioUnitByAddress(int address) const
{
    const QString text = QString::number(address);
    for (TUnit* unit : Units())
        if (unit->HasPlainRadioAddress() && unit->GetAddressText() == text)
            return unit;
    return nullptr;
}

QList<TUnit*> TUnits::ListUnitsWithAddressValue(int address) const
{
    QList<TUnit*> found;
    for (TUnit* unit : Units())
        if (TextToIntDef(unit->GetAddressText().trimmed(), -1) == address)
            found.append(unit);
    return found;
}

int TUnits::CountUnitsOwningAddress(int address) const
{
    return int(ListUnitsOwningAddress(address).size());
}

QList<TUnit*> TUnits::ListUnitsContainingAddress(int address) const
{
    return ListUnitsOwningAddress(address);
}

QList<TUnit*> TUnits::ListChildUnits(const QString& parentID) const
{
    QList<TUnit*> children;
    for (TUnit* unit : Units())
        if (unit->GetParentUnitID() == parentID)
            children.append(unit);
    return children;
}

QList<TUnit*> TUnits::UnitsInBroadcastGroup(const TUnitBase* groupUnit) const
{
    QList<TUnit*> members;
    if (!groupUnit)
        return members;
    for (TUnit* unit : Units())
        if (unit->GetBroadcastAddressRef() == groupUnit->GetUnitID())
            members.append(unit);
    return members;
}

bool TUnits::ClearBroadcastGroup(const TUnitBase* groupUnit)
{
    const QList<TUnit*> members = UnitsInBroadcastGroup(groupUnit);
    if (members.isEmpty())
        return false;
    TDocumentSaveBatch batch;
    for (TUnit* unit : members)
        unit->SetBroadcastAddressRefAndSave(QString());
    SaveDocumentFile(GetDocument());
    batch.Commit();
    return true;
}

bool TUnits::IsReceiveOnlyByAddress(int address) const
{
    const TUnit* unit = FindByAddress(address);
    return unit && unit->IsReceiveOnly();
}

TUnit* TUnits::FindOtherUnitUsingAddresses(const TUnit* unit, const TUnitAddressSet& addresses) const
{
    for (TUnit* other : Units())
        if (other != unit && other->SharesAddressWith(addresses))
            return other;
    return nullptr;
}

// ---- Visiting every unit --------------------------------------------------------------------------------------

void TUnits::ResolveAllMappingRefs()
{
    TUnitLookupScope lookups(*this);
    // Each unit saves what its routes changed: the project file is written
    // once, after the last.
    TDocumentSaveBatch batch;
    // A unit's mappings mostly share a few routes; resolving them changes
    // only the mappings' texts.
    const TRouteMemoScope routes(*this);
    for (TUnit* unit : Units()) {
        ForgetRoutes();
        unit->ResolveMappingRefs();
    }
    batch.Commit();
}

void TUnits::RenameDestinationAll(TMapping* mapping, const QString& text)
{
    for (TUnit* unit : Units())
        unit->RenameMappingDestination(mapping, text);
}

void TUnits::ReplaceMappingUnitAll(TUnit* oldUnit, const QString& oldReference, const QString& newReference)
{
    for (TUnit* unit : Units())
        unit->ReplaceMappingUnit(oldUnit, oldReference, newReference);
}

void TUnits::CompileAll()
{
    for (TUnit* unit : Units())
        unit->Compile();
}

void TUnits::LoadUserConfigsAll()
{
    for (TUnit* unit : Units())
        unit->LoadUserConfigs();
}

void TUnits::AfterLoadAll()
{
    for (TUnit* unit : Units())
        unit->AfterLoadFromUnit(true);
}

// ---- The connected unit ------------------------------------------------------------------------------------------

void TUnits::CheckConnectedUnit(TUnitBase* projectUnit, TUnitBase* connectedUnit)
{
    if (const TUnit* connected = dynamic_cast<TUnit*>(connectedUnit)) {
        const TUnit* exclude = dynamic_cast<TUnit*>(projectUnit);
        // The project unit is left out of the comparison, and so is the
        // connected unit itself should it be listed.
        for (TUnit* other : Units()) {
            if (other == exclude || other == connected || !other->SharesAddressWith(connected->GetUsedAddressSet()))
                continue;
            const QList<int> used = connected->GetUsedAddressList();
            const QString list = IntArrayToText(used);
            if (used.size() < 2)
                throw Exception(QStringLiteral("The connected unit '") + connected->GetUnitName() +
                                QStringLiteral("' requires the address ") + list +
                                QStringLiteral(" and the existing unit configuration '") + other->GetUnitName() +
                                QStringLiteral("' uses this address"));
            throw Exception(QStringLiteral("The connected unit '") + connected->GetUnitName() +
                            QStringLiteral("' requires the addresses ") + list +
                            QStringLiteral(" and the existing unit configuration '") + other->GetUnitName() +
                            QStringLiteral("' uses one of these addresses"));
        }
    }
    TUnitsBase::CheckConnectedUnit(projectUnit, connectedUnit);
}
