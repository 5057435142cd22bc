// Unit references: the text by which mapping data, the Address table and
// several unit fields name a unit (or an I/O point) instead of pointing to it.
//
//   ID reference       any text that does not begin with "#": the unit whose ID
//                      equals it (for I/O references an I/O name such as DIN1)
//   address reference  "#" and a decimal number: a unit by its address
//                      1..127, or an I/O number or register 0..65535
//   none               empty after trimming, "-1" or "NONE"
//
// Two families of free routines test and convert them. The general family
// takes numbers 0..65535 and serves I/O numbers and registers as well as
// units; the unit family takes unit addresses 1..127 only. They differ at the
// edges: a one-letter text is a unit ID reference but no general one, and "#"
// alone is a unit address reference but no general one.
//
// Route keys pack the addresses of one mapping route into 64 bits, one byte
// each: byte 7 the first address (usually the sender), bytes 6..2 the
// repeaters in route order, byte 1 the second address (usually the
// destination), byte 0 a number. A key of 0 means the route has none. The
// conversions and keys that need the unit list are IUnitList's
// (UnitListInterface.h).
//
// The project's unit list, TUnits, follows the reference helpers below.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/core/Exceptions.h"
#include "foundation/services/Seam.h"
#include "project/folder/ProjectBaseObject.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitsBaseObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

class TUnitBase;

// ---- General family ---------------------------------------------------------

// At least two characters, the first not "#".
bool IsIDRef(const QString& text);
// At least two characters, the first "#".
bool IsHashRef(const QString& text);
// After trimming: empty, "-1" or "NONE" (exact case).
bool IsNoneRef(const QString& text);
// "#" and the number for 0..65535; empty text otherwise.
QString AddressToHashRef(int number);
// The number of an IsHashRef text whose rest is an integer in 0..65535; -1
// for anything else.
int HashRefToAddress(const QString& text);
// The text without its "#" for IsHashRef texts (not checked); "-1" otherwise.
QString HashRefToAddressText(const QString& text);
QString AddressTextToHashRef(const QString& text);
// "#n" with n of at least 1 becomes "#" and n - 1; any other text stays.
// Lists and reports show the 1-based I/O numbers of the tables with it.
QString DecrementHashRef(const QString& text);
// The text from its second character.
QString StripHashRefPrefix(const QString& text);

// ---- Unit family --------------------------------------------------------------

// At least one character, the first not "#".
inline bool IsUnitIDRef(const QString& text)
{
    return !text.isEmpty() && text.front() != u'#';
}
// At least one character, the first "#".
inline bool IsUnitHashRef(const QString& text)
{
    return !text.isEmpty() && text.front() == u'#';
}
bool IsNoneUnitRef(const QString& text);
// "#" and the number for 1..127; empty text for 0, negatives and 128 on.
QString UnitAddressToHashRef(int address);
QString UnitAddressTextToHashRef(const QString& text);
// The address of an IsUnitHashRef text whose rest is an integer in 1..127;
// -1 for anything else ("#" alone and "#0" included).
int HashRefToUnitAddress(const QString& text);

// The progress position of `count` of `total` steps: the percentage rounded
// half away from zero, as std::lround rounds it (100 without steps).
inline int ProgressPercent(int count, int total)
{
    if (total <= 0)
        return 100;
    const double percent = double(count) / total * 100.0;
    if (!(percent >= 0 && percent < 2147483647.0))
        return int(std::lround(percent));
    // (percent - whole is exact: both lie within a factor of two.)
    const int whole = int(percent);
    return percent - whole >= 0.5 ? whole + 1 : whole;
}

// A count past `count` up to which (not included) every count has the
// ProgressPercent of `count`; count + 1 where that is not worked out. The
// exact percentage of a count before the returned one falls short of the
// next half by at least 1 / (2 * total), far more than the rounding of
// ProgressPercent's two steps, and the percentage grows with the count.
inline int ProgressPercentHoldsUntil(int count, int total)
{
    if (total <= 0 || count < 0 || count == std::numeric_limits<int>::max())
        return count == std::numeric_limits<int>::max() ? count : count + 1;
    const qint64 percent = ProgressPercent(count, total);
    if (percent > 1'000'000)
        return count + 1;
    // The first count whose exact percentage, 100 * count / total, reaches
    // percent + 1/2.
    const qint64 twiceNext = (2 * percent + 1) * total;
    const qint64 reaching = (twiceNext + 199) / 200;
    return int(std::clamp<qint64>(reaching, qint64(count) + 1, std::numeric_limits<int>::max()));
}

// ---- Route keys ------------------------------------------------------------------

// The highest number of repeaters a route key holds; further ones are left
// out of the key.
constexpr int MaxRouteKeyRepeaters = 5;

// The low 8 bits of the value, shifted left by 8 × byteIndex.
quint64 ShiftToByte(qint64 value, int byteIndex);
// First address in byte 7, the low byte of each repeater in bytes 6, 5, ...,
// second address in byte 1 and the number in byte 0; 0 unless both addresses
// lie in 1..127 and the number in 0..255.
quint64 PathKeyFromNumbers(int firstAddress, const QList<int>& repeaters, int secondAddress, int number);

// ---- Pickers of the legacy dialogs ----------------------------------------------
//
// The dialogs hand their combo boxes, list views and edits over these small
// adapters, so the model needs no widget.

class IPickerEdit
{
public:
    virtual ~IPickerEdit();
    virtual QString Text() const = 0;
    virtual void SetText(const QString& text) = 0;
};

// The destination field of a dialog that maps a run of registers (the
// 720R-MT block-mapping dialog, the gateway entry dialog): besides its
// text, the output it holds as the destination and the number it starts at.
class IDestinationField : public IPickerEdit
{
public:
    // The I/O name of the output held; empty when none is.
    virtual QString ChosenOutput() const = 0;
    // -1 when there is none.
    virtual int StartNumber() const = 0;
    // The field takes the output (an empty name: none) and the number.
    virtual void ChooseOutput(const QString& ioName, int number) = 0;
};

// A combo box whose items may carry units.
class IPickerComboBox : public IPickerEdit
{
public:
    virtual int Count() const = 0;
    virtual QString ItemText(int index) const = 0;
    // The unit the item carries; nil for items without one.
    virtual TUnitBase* ItemUnit(int index) const = 0;
    virtual void SetItemIndex(int index) = 0;
};

// A list view whose rows carry units or legacy I/O objects.
class IPickerListView
{
public:
    virtual ~IPickerListView();
    virtual int Count() const = 0;
    virtual QString Caption(int index) const = 0;
    // The unit the row carries; nil for rows without one ("Unknown Unit",
    // "All Units").
    virtual TUnitBase* ItemUnit(int index) const = 0;
    // The I/O name of the legacy I/O object the row carries; empty without one.
    virtual QString ItemIOName(int index) const = 0;
    virtual int ImageIndex(int index) const = 0;
    // Selects the row and scrolls to it; -1 clears the selection.
    virtual void SelectRow(int index) = 0;
};

// The image of rows that show an unknown unit; such rows never match a name.
constexpr int UnknownUnitImageIndex = 14;

// An I/O picker: an ID reference selects the first row whose I/O name equals
// it and shows its caption in the edit (no such row: selection cleared, edit
// emptied); an address reference clears the selection and shows its number
// in the edit (empty for an invalid one); anything else clears both.
void SelectHashRefInListView(const QString& ioReference, IPickerListView& view, IPickerEdit& edit);

// ---- What the unit fillers fill ------------------------------------------------------

// A combo box of the dialogs, filled with items that may carry a unit.
class IUnitComboFill
{
public:
    virtual ~IUnitComboFill();
    virtual void Clear() = 0;
    virtual void AddItem(const QString& text, TUnitBase* unit) = 0;
};

// A list view of the dialogs, filled with rows that may carry a unit.
class IUnitRowsFill
{
public:
    virtual ~IUnitRowsFill();
    virtual void Clear() = 0;
    virtual void AddRow(const QString& caption, int imageIndex, TUnitBase* unit) = 0;
};

// The driver list of the About box: the file name and two texts.
class IDriverVersionRows
{
public:
    virtual ~IDriverVersionRows();
    virtual bool HasRow(const QString& caption) const = 0;
    virtual void AddRow(const QString& caption, const QString& version, const QString& release) = 0;
};

// The images of the filler rows.
constexpr int UnitRowImageIndex = 2;
constexpr int AllUnitsImageIndex = 1;

// Which units a filler lists. A unit is listed when it is not excluded by
// the options and supports a mapping kind asked for (neither asked: none).
struct TUnitFillFilter
{
    const TUnitBase* Exclude = nullptr;
    bool NoReceiveOnly = false;
    bool NoUnitsWithoutOutputs = false;
    bool Not240C = false;
    bool Only240C = false;
    bool IOMappingUnits = false;
    bool BlockMappingUnits = false;

    bool Passes(const TUnit& unit) const;
};

// ---- The project's unit list ------------------------------------------------------
//
// TUnits adds the legacy side to TUnitsBase: the unit types and protocol
// types of the application settings, the load of the whole project from its
// tables, adding and deleting units, lookups by ID, address and reference,
// the address checks and the choice of free address blocks, the resolution
// of mapping routes, the address map, and the operations that visit every
// unit. The project owns the one list; while it lives, TheUnitList() points
// to it.
//
// Lookups by ID and by address are answered from an index while a lookup
// scope is open (TUnitLookupScope: the load holds one, and so does every
// operation that visits all mappings); outside one they search the list.
// Changes of the list or of an address list drop the index, which is built
// again at the next lookup.

class TMapping;
class TProgress;
class TProjectBase;
class TUnitBase;
class TUnit;
class TUnits;
struct TRouteMemo;
struct TUnitCreateParams;
struct TUnitModelClass;

// The model texts the program configures itself, after the settings' types.
extern const QStringList ConfiguredModelNames;

// What a later subsystem's mapping lists do once the deletion of a unit is
// agreed (TUnits::ConfirmDeleteUnit): the list of `holder` names `leaving`
// by `reference` (its address, "#" and the number, or "-1" without one)
// wherever it still names it by its ID without a mapping to it, as a 240-C
// gateway's routes from or through the unit. The legacy subsystem installs
// the gateways' part; nothing by default.
using TLeavingUnitReferences = std::function<void(TUnit& holder, const TUnit& leaving, const QString& reference)>;
TSeam<TLeavingUnitReferences>& LeavingUnitReferencesSeam();

// Raised for a model text no translation names.
class EUnitsUnknownUnitType : public Exception
{
public:
    explicit EUnitsUnknownUnitType(const QString& modelText);
};

// A name=value line of a translation section.
struct TUnitTypeTranslation
{
    QString Name;
    QString Value;
};

// Lookups of the list answer from an index while an object of this class
// lives (scopes nest).
class TUnitLookupScope
{
public:
    explicit TUnitLookupScope(TUnits& units);
    ~TUnitLookupScope();
    TUnitLookupScope(const TUnitLookupScope&) = delete;
    TUnitLookupScope& operator=(const TUnitLookupScope&) = delete;

private:
    TUnits& FUnits;
};

// While an object of this class lives, the list answers a route it resolved
// before (the same source, options and texts) with the results it gave then,
// without resolving it again, and asks the unit a route is seen from what it
// is (its kind of address, its host's address) once: what a resolution reads
// (the units, their addresses, hosts, IDs and kinds) must not change
// meanwhile, as while a unit's mappings resolve their routes. Dropping the
// lookup index forgets the routes. An inner scope has its own memo.
class TRouteMemoScope
{
public:
    explicit TRouteMemoScope(TUnits& units);
    ~TRouteMemoScope();
    TRouteMemoScope(const TRouteMemoScope&) = delete;
    TRouteMemoScope& operator=(const TRouteMemoScope&) = delete;

private:
    TUnits& FUnits;
    std::unique_ptr<TRouteMemo> FMemo;
};

class TUnits : public TUnitsBase, public IProjectUnitList
{
public:
    static const QString UnitTypesSection;         // "UNIT_TYPES"
    static const QString SerialTranslationSection; // "UNIT_TYPE_TRANSLATION_SERIAL"
    static const QString RadioTranslationSection;  // "UNIT_TYPE_TRANSLATION_RADIO"
    static const QString ProtocolTypesSection;     // "PROTOCOL_TYPES"
    // Projects older than this have serial units without PARENT_UNIT_ID.
    static const QString HostlessSerialUnitsVersion; // "1.40.0.205"

    // Becomes the program's unit list (TheUnitList).
    explicit TUnits(TProjectBase& project);
    ~TUnits() override;

    static TUnits* AsUnits(IObjectInterface* object);
    static TUnits* AsUnits(IUnitList* list);
    static TUnits* AsUnits(IProjectUnitList* list);

    // The units that are project units, in list order.
    QList<TUnit*> Units() const;
    TUnit* UnitItem(int index) const;

    // ---- IProjectUnitList -------------------------------------------------------------------
    TObjectListBase* GetListObject() override { return this; }
    void BindToProjectDocument() override { TUnitsBase::BindToProjectDocument(); }
    void LoadUnitsFromDatabase(bool deep) override { LoadFromDatabase(deep); }
    // The project load (see the source): the list's own values of Config.Dat,
    // the units from their rows (each loading its Unit element), the unit
    // types, the mappings, the hosts of serial units, the route references.
    void Load() override;
    // Every unit's mappings register their destination outputs as in use.
    void MarkMappedOutputs() override;

    // ---- Loading steps ------------------------------------------------------------------------
    // The units made, in the order they were added.
    QList<TUnit*> LoadLegacyUnits();
    // The rows of the Rmts240c, Maps240c and Mapping tables, in this order,
    // go to the mapping lists of their units; each Maps240c and Mapping row
    // is one step of the mapping progress.
    void LoadAllMappings();
    // One Maps240c or Mapping row loaded: the count up, the bar of the
    // progress (the one in force) to count / total (rounded).
    void StepMappingLoad(TProgress& progress);
    // The count of StepMappingLoad up; the position it gives.
    int StepMappingLoadPercent()
    {
        if (++FMappingLoadCount >= FMappingLoadPercentUntil)
            NextMappingLoadPercent();
        return FMappingLoadPercent;
    }
    // The mapping progress's position worked out again at its count.
    void NextMappingLoadPercent();
    void LoadRemoteRows();
    void LoadImageMappingRows();
    void LoadMappingRows();
    int GetMappingLoadTotal() const { return FMappingLoadTotal; }
    int GetMappingLoadCount() const { return FMappingLoadCount; }
    // Links serial units to their hosts; in an older project a serial unit
    // without PARENT_UNIT_ID gets its host from the host search.
    void LinkVirtualUnits(bool olderProject);
    const QList<TUnit*>& GetOrphanVirtualUnits() const { return FOrphanVirtualUnits; }

    // ---- Unit types ------------------------------------------------------------------------------
    // "NONE", the keys of UNIT_TYPES, then the configured models; the two
    // translation sections; then the keys of PROTOCOL_TYPES. A list whose
    // section cannot be read is none.
    void LoadUnitTypes();
    // The radio and serial models: the values of the translations, trimmed
    // and upper-cased, of entries with a value whose model is of that kind
    // or not of the other kind.
    void BuildModelLists();
    // The project load leaves both to the first that asks for the types,
    // the translations or the models (the settings and the unit classes do
    // not change while the program runs).
    bool HasUnitTypes() const { return UnitTypes().FHasUnitTypes; }
    const QStringList& GetUnitTypes() const { return UnitTypes().FUnitTypes; }
    const QList<TUnitTypeTranslation>& GetSerialTranslation() const { return UnitTypes().FSerialTranslation; }
    const QList<TUnitTypeTranslation>& GetRadioTranslation() const { return UnitTypes().FRadioTranslation; }
    const QStringList& GetSerialModels() const { return UnitTypes().FSerialModels; }
    const QStringList& GetRadioModels() const { return UnitTypes().FRadioModels; }
    bool HasProtocolTypes() const { return UnitTypes().FHasProtocolTypes; }
    // The type name of a model text, searched in the serial, then the radio
    // translation; raises EUnitsUnknownUnitType.
    QString TranslateUnitType(const QString& modelText) const;
    QString TranslateTypeName(const QString& typeName, bool radio) const override;
    QStringList GetProtocolTypes() const override { return UnitTypes().FProtocolTypes; }

    // ---- Adding and deleting ------------------------------------------------------------------------
    using TUnitsBase::AddUnit;
    // A new unit of the model from the model factory (TUnit::Create with
    // these arguments), the list as its owner so that its messages (an
    // address change, 1154) reach the list; raises what creation raises.
    std::unique_ptr<TUnit> CreateUnitForModel(bool newUnit, int rowIndex, const QString& model, const QString& parentID,
                                              int addressMode, bool skipAddressChoice, quint16 protocolTypeIndex);
    // A new unit appended, bound to its element and saved; nil when its
    // creation was refused (EUnitException) or declined.
    TUnit* AddUnitEx(int rowIndex, const QString& model, const QString& parentID, int addressMode,
                     quint16 protocolTypeIndex);
    TUnit* AddUnit(int rowIndex, const QString& model, quint16 protocolTypeIndex);
    TUnit* AddUnitUnder(int rowIndex, const QString& model, TUnit* parent, quint16 protocolTypeIndex);
    // Without questions and without the XML binding.
    TUnit* AddUnitSilently(int rowIndex, const QString& model, const QString& parentID, quint16 protocolTypeIndex);
    // Through TUnitsBase::AddUnit (element, file, 1525).
    TUnit* AddUnitToProject(bool newUnit, const QString& model, const QString& parentID, int addressMode,
                            bool skipAddressChoice, quint16 protocolTypeIndex);
    int IndexOfID(const QString& id) const;
    void DeleteUnitByID(const QString& id) override;
    bool ConfirmDeleteUnit(TUnit* unit) override;

    // ---- Finding -----------------------------------------------------------------------------------------
    TUnit* FindByID(const QString& id) const override;
    TUnit* FindByAddress(int address) const override;
    TUnit* FindByAddressAndSecondary(const QString& addressText, int secondaryAddress) const override;
    TUnit* FindPlainRadioUnitByAddress(int address) const override;
    QList<TUnit*> ListUnitsWithAddressValue(int address) const;
    QList<TUnit*> ListUnitsOwningAddress(int address) const override;
    int CountUnitsOwningAddress(int address) const;
    QList<TUnit*> ListUnitsContainingAddress(int address) const override;
    QList<TUnit*> ListChildUnits(const QString& parentID) const override;
    QList<TUnit*> UnitsInBroadcastGroup(const TUnitBase* groupUnit) const;
    // Clears the broadcast reference of every member; true when there was
    // any (the file is written then).
    bool ClearBroadcastGroup(const TUnitBase* groupUnit);
    bool IsReceiveOnlyByAddress(int address) const;
    TUnit* FindOtherUnitUsingAddresses(const TUnit* unit, const TUnitAddressSet& addresses) const;

    // ---- Visiting every unit ----------------------------------------------------------------------------------
    void ResolveAllMappingRefs();
    void RenameDestinationAll(TMapping* mapping, const QString& text);
    void ReplaceMappingUnitAll(TUnit* oldUnit, const QString& oldReference, const QString& newReference);
    void CompileAll();
    void LoadUserConfigsAll();
    void AfterLoadAll();

    // ---- The connected unit ----------------------------------------------------------------------------------
    // Raises when the connected unit uses an address another unit uses;
    // then the base's check.
    void CheckConnectedUnit(TUnitBase* projectUnit, TUnitBase* connectedUnit) override;

    // ---- Addresses (UnitsObjectAddresses.cpp) -------------------------------------------------------------------
    // Whether the unit may take `count` addresses from the text, with that
    // host; false with the message (empty when there is no unit).
    bool CheckUnitAddress(TUnit* unit, TUnit* host, int count, const QString& addressText, QString& message) const;
    bool CheckUnitAddressWithParent(TUnit* unit, int count, const QString& addressText, QString& message) const;
    // The same check for a unit that is to take the place of `replaced`
    // (which goes before the addresses are taken): that unit is left out.
    bool CheckUnitAddressReplacing(TUnit* unit, const TUnit* replaced, int count, const QString& addressText,
                                   QString& message) const;
    // The gateways' remotes at the addresses must take the unit's output
    // channels. A check: no remote's channel count changes, whatever it
    // answers.
    bool Check240CChannels(TUnit* unit, int count, QString& message, const QString& addressText) const;
    // Makes the radio unit the serial unit's host; false with the message.
    bool ChangeHostUnit(TUnit* unit, TUnit* host, QString& message);
    void UpdateChildParentAddress(TUnit* unit) override;
    // The first free block of `count` addresses from `start` for the unit
    // (even starts for units that need several); -1 when none.
    void FindFreeAddressBlock(int& start, int count, TUnit* unit) const;

    // ---- Route resolution (UnitsObjectRoutes.cpp) ----------------------------------------------------------------
    // The reference of the unit at the address as the viewer sees it (a
    // virtual address belongs to the viewer's host); "#" + the address when
    // no unit fits, "-1" for "-1" or no number.
    void ResolveAddressAsSeenFrom(const TUnit* viewer, const QString& addressText, QString& reference,
                                  bool allowNoOutputs, bool allowReceiveOnly) const;
    void ResolveAddressFromRef(const QString& viewerReference, const QString& addressText, QString& reference,
                               bool allowNoOutputs, bool allowReceiveOnly) const;
    // "#n" becomes the ID of the one unit at n, when that unit can relay and
    // take the mapping kind; otherwise the reference stays.
    void HashRefToUniqueUnitID(const QString& reference, bool forIOMappings, QString& result) const;
    void HashRefsToUniqueUnitIDs(QString& r1, QString& r2, QString& r3, QString& r4, QString& r5,
                                 bool forIOMappings) const;
    void HashRefArrayToUniqueUnitIDs(QStringList& references, bool forIOMappings) const;
    // Resolves the repeaters and the destination of a route from the source
    // unit, in place. No unit is created: what cannot be resolved keeps its
    // "#" form.
    void ResolveMappingUnitRefs(const TUnit* source, QString& repeater1, bool allowNoOutputs, int kind,
                                QString& destination, QString& repeater5, QString& repeater4, QString& repeater3,
                                QString& repeater2) const;
    // The destination unit of the route; the texts stay as they are.
    TUnit* ResolveMappingDestination(const TUnit* source, const QString& repeater1, bool allowNoOutputs, int kind,
                                     const QString& destination, const QString& repeater5, const QString& repeater4,
                                     const QString& repeater3, const QString& repeater2) const;
    void ResolveRepeaterListRefs(const TUnit* source, QStringList& repeaters, bool allowNoOutputs, int kind,
                                 QString& destination) const;
    // A route that ends in the unit, its source given by reference.
    void ResolveIncomingRouteRefs(QString& sourceReference, QString& repeater1, bool ignored, int kind,
                                  const TUnit* destination, QString& repeater5, QString& repeater4, QString& repeater3,
                                  QString& repeater2) const;
    void ResolveIncomingRouteListRefs(QString& sourceReference, QStringList& repeaters, bool ignored, int kind,
                                      const TUnit* destination) const;
    bool GetRefEndpoint(const QString& unitReference, const QString& ioText, int& unitAddress, int& ioNumber,
                        bool flag) const;
    // The unit a radio message to the destination address reached.
    TUnit* FindDestinationUnit(int sourceAddress, const QList<int>& repeaterAddresses, int destinationAddress) const;
    TUnit* FindUnitSharingAddressWithMapping(const TUnit* unit, const QString& destination,
                                             const QStringList& path) const;

    // ---- The address map (UnitsObjectAddressMap.cpp) -------------------------------------------------------------
    TUnitAddressItemList& GetAddressMap() { return FAddressMap; }
    // Every unit marks its addresses in a map of rows 1..127.
    void MarkAddressesInListView(IAddressMapView& view, int normalImage, int virtualImage, int freeImage,
                                 int conflictImage) const;
    // Units with a radio address (and, when asked, a virtual one) join the
    // rows of their addresses in a map of rows 1..127.
    void AddUnitsToListView(IAddressMapView& view, bool includeVirtual) const;
    // The serial units of the host join the rows of a map of rows 96..127.
    void AddVirtualAddressesToListView(IAddressMapView& view, const QString& hostID) const;
    // For each of the unit's Numb_Addr addresses from the base, an entry for
    // every unit that holds it.
    std::unique_ptr<TUnitAddressItemList> AddressItemsForUnit(const TUnit* unit, int baseAddress) const;
    int CollectAddressItems(TUnitAddressItemList& items, int address, bool byAddressList, bool clearFirst) const;
    int FillPlainRadioAddressList(TUnitAddressItemList& items) const;
    int RefreshUnitAddressList();

    // ---- Fillers of the dialogs' controls and the driver tools (UnitsObjectFillers.cpp) ------------------------
    // The combo with "None" first when asked, then every unit that passes.
    void FillUnitCombo(IUnitComboFill& combo, const TUnitFillFilter& filter, bool withNone) const;
    // Always "None" first; the mapping's own unit is left out when asked.
    void FillUnitComboForMapping(IUnitComboFill& combo, TUnit* mappingOwner, bool excludeOwner,
                                 TUnitFillFilter filter) const;
    // "Unknown Unit" and "All Units" rows first when asked; then the units
    // that pass (and, with `ofClass`, that it accepts).
    void FillUnitListView(IUnitRowsFill& view, const TUnitFillFilter& filter, bool withUnknown, bool withAll,
                          const std::function<bool(const TUnit&)>& ofClass = {}) const;
    // "Unknown Unit", then every other unit with outputs that supports block
    // mappings (is not receive-only).
    void FillBlockDestinationListView(IUnitRowsFill& view, const TUnitBase* exclude) const;
    void FillDestinationListView(IUnitRowsFill& view, const TUnitBase* exclude) const;
    // "None", then every unit but the list's own; only types that allow
    // block maps unless `anyUnit`.
    void FillBlockMappingUnitCombo(IUnitComboFill& combo, const TUnitBase* ownUnit, bool anyUnit) const;
    // The units whose address text is the reference's address.
    void ListUnitsAtRefAddress(IUnitRowsFill& view, const QString& reference) const;
    // The main window's "read the connected unit's address" command for a
    // unit type the user chooses; always true.
    bool ReadUnitAddressCommand();
    // One row per driver library file of the driver-programmed unit types,
    // then Wirelane's. A missing settings key raises.
    void ListDriverVersions(IDriverVersionRows& rows) const;

    // ---- The lookup index --------------------------------------------------------------------------------------
    // Drops the index (units or addresses changed).
    void InvalidateLookups();
    void HoldLookups() override;
    void ReleaseLookups() override;

protected:
    void UnitsChanged(TUnitBase* removed) override;

private:
    friend class TUnitLookupScope;
    friend class TRouteMemoScope;
    struct TLookupIndex;
    // The index while a scope is open (built when first asked); nil outside.
    const TLookupIndex* Lookup() const
    {
        if (FLookupDepth == 0)
            return nullptr;
        return FLookup ? FLookup.get() : BuildLookup();
    }
    const TLookupIndex* BuildLookup() const;
    // False when the index shows that no unit's ID has the "#" form (true
    // without an index).
    bool MayHoldHashID() const;
    TUnit* AddCreated(std::unique_ptr<TUnit> unit);
    // The unit's deletion is agreed: its own mappings go with the links they
    // hold, and what still names it by its ID without being a mapping to it
    // (a gateway's routes, an N8 unit's incoming mappings) names it by its
    // address from then on.
    void ReleaseReferencesTo(TUnit* unit);
    // CheckUnitAddress with the other unit `leftOut` (nil: none) left out.
    bool CheckUnitAddressLeavingOut(TUnit* unit, TUnit* host, const TUnit* leftOut, int count,
                                    const QString& addressText, QString& message) const;
    // CreateUnitForModel with the model's class already found.
    std::unique_ptr<TUnit> CreateUnitOfClass(const TUnitModelClass* unitClass, const TUnitCreateParams& params);
    // The owners of the address in list order: the index's own list while a
    // scope is open, else `scratch` filled by a walk of the list.
    std::span<TUnit* const> OwnersOfAddress(int address, QList<TUnit*>& scratch) const;
    TUnit* FindByAddressNumberAndSecondary(int address, int secondaryAddress) const;
    // The unit at the address as the viewer sees it, when it may take the
    // route; nil when none fits (the reference then keeps the "#" form).
    const TUnit* TargetAsSeenFrom(const TUnit* viewer, int address, bool allowNoOutputs, bool allowReceiveOnly) const;
    // ResolveAddressAsSeenFrom of a "#" reference's address number (-1 for
    // none), without going through its text; answers the unit whose ID the
    // reference became (nil when it took the "#" form).
    const TUnit* ResolveAddressNumberAsSeenFrom(const TUnit* viewer, int address, QString& reference,
                                                bool allowNoOutputs, bool allowReceiveOnly) const;
    // The unit HashRefToUniqueUnitID gives the reference the ID of; nil when
    // the reference stays.
    const TUnit* UniqueUnitOfHashRef(const QString& reference, bool forIOMappings) const;
    // FindByID of the unit's own ID: the unit itself when the index shows it
    // to be the first of its ID, without hashing the ID.
    const TUnit* FirstUnitOfIDOf(const TUnit* unit) const;
    // The unit a route step's text names (nil unless an ID reference);
    // `named`, when given, is the unit whose ID the text was given.
    const TUnit* UnitOfRouteRef(const QString& reference, const TUnit* named) const;
    // The unit the destination's address number names as the last hop sees
    // it (the first unit of the found unit's ID).
    const TUnit* DestinationAsSeenFrom(const TUnit* lastHop, int address, bool allowNoOutputs) const;
    // The destination as the last hop of the route sees it (the second step
    // of both route forms).
    void ResolveDestination(const TUnit* lastHop, bool allowNoOutputs, int kind, QString& destination) const;
    // Both route forms: the steps' "#" references become unit IDs (each
    // step seen from the one before it when `chained`, else from the
    // source), then the destination as the last step on the route sees it.
    void ResolveRoute(const TUnit* source, QString* const* route, int steps, bool chained, bool allowNoOutputs,
                      int kind, QString& destination) const;
    // ResolveRoute of a route the memo does not hold: resolved, and kept by
    // the memo.
    void ResolveNewRoute(const TUnit* source, QString* const* route, int steps, bool chained, bool allowNoOutputs,
                         int kind, QString& destination) const;
    // Forgets the routes of the memo scope in force.
    void ForgetRoutes();
    // ResolveRoute without the memo.
    void ResolveRouteSteps(const TUnit* source, QString* const* route, int steps, bool chained, bool allowNoOutputs,
                           int kind, QString& destination) const;

    // The list with its unit types and model lists loaded (the load's
    // pending ones loaded now).
    const TUnits& UnitTypes() const
    {
        if (FUnitTypesPending)
            const_cast<TUnits*>(this)->LoadPendingUnitTypes();
        return *this;
    }
    void LoadPendingUnitTypes();

    int FMappingLoadTotal = 0;
    // The project load asked for the unit types and model lists; not yet
    // loaded.
    bool FUnitTypesPending = false;
    int FMappingLoadCount = 0;
    // The position of the mapping load's progress and the count it holds
    // until (worked out again from there).
    int FMappingLoadPercent = 0;
    int FMappingLoadPercentUntil = 0;
    QStringList FUnitTypes;
    bool FHasUnitTypes = false;
    QList<TUnitTypeTranslation> FSerialTranslation;
    QList<TUnitTypeTranslation> FRadioTranslation;
    QStringList FSerialModels;
    QStringList FRadioModels;
    TUnitAddressItemList FAddressMap;
    QList<TUnit*> FOrphanVirtualUnits;
    QStringList FProtocolTypes;
    bool FHasProtocolTypes = false;

    int FLookupDepth = 0;
    // The units the project load made, while the rest of the load runs.
    const QList<TUnit*>* FLoadedUnits = nullptr;
    // The units a finished load made, kept while the entries stay as they
    // were then (EntryChanges); none when FUnitsAfterLoadChanges is ~0.
    QList<TUnit*> FUnitsAfterLoad;
    quint64 FUnitsAfterLoadChanges = ~quint64(0);
    mutable std::unique_ptr<TLookupIndex> FLookup;
    // The routes resolved while a memo scope is open (the scope's own);
    // nil outside one.
    TRouteMemo* FRouteMemo = nullptr;
};
