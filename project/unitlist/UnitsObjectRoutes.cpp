// Mapping routes: "#" references replaced by the IDs of the project units
// they stand for, as the radio network sees the addresses. A virtual address
// 96..127 only means something relative to its host radio unit, so it is
// resolved from the unit before it on the route. Nothing here creates a unit:
// a reference that cannot be resolved keeps its "#" form.
//
// Mapping kinds: 0 CommsFail, 1 Startup, 2 IO, 3 IP, 4 OP, 5 other.
#include "project/unitlist/UnitTexts.h"
#include "project/unitlist/UnitsObject.h"

#include "foundation/text/TextConversions.h"
#include "project/units/UnitObject.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <utility>

namespace {

constexpr int KindCommsFail = 0;
constexpr int KindIO = 2;
constexpr int KindOP = 4;
constexpr int LastVirtualAddress = 127;
const QString NoneRef = QStringLiteral("-1");

bool IsRadioNumber(int address)
{
    return address >= 1 && address < FirstVirtualAddress;
}

// The "#" reference of an address number; "-1" for none.
QString AddressNumberRef(int address)
{
    if (address == -1)
        return NoneRef;
    char text[13] = {'#'};
    const auto written = std::to_chars(text + 1, text + sizeof text, address);
    return QString::fromLatin1(text, written.ptr - text);
}

// Whether the text is "#" and the number's decimal form (number >= 1).
bool IsHashRefOf(const QString& text, int number)
{
    const qsizetype size = text.size();
    const QChar* characters = text.constData();
    if (size < 2 || characters[0] != u'#')
        return false;
    for (qsizetype i = size - 1; i >= 1; --i) {
        if (number == 0 || characters[i] != QChar(u'0' + number % 10))
            return false;
        number /= 10;
    }
    return number == 0;
}

// Sets the reference to the address number's "#" reference, leaving it as
// it is when it already holds that text.
void AssignAddressNumberRef(QString& reference, int address)
{
    if (address >= 1 && IsHashRefOf(reference, address))
        return;
    reference = AddressNumberRef(address);
}

bool IsNoneText(QStringView text)
{
    return text.size() == 2 && text[0] == u'-' && text[1] == u'1';
}

bool IsOnRoute(const QString& reference)
{
    return !reference.isEmpty() && !IsNoneText(reference);
}

// HashRefToUnitAddress: the address of a "#" reference whose rest is an
// integer in 1..127; -1 for anything else. A "#" and up to three digits is
// read in place.
inline int UnitAddressOfHashRef(const QString& text)
{
    const qsizetype size = text.size();
    if (size < 2 || size > 4)
        return HashRefToUnitAddress(text);
    const QChar* characters = text.constData();
    if (characters[0] != u'#')
        return -1;
    int number = 0;
    for (qsizetype i = 1; i < size; ++i) {
        const unsigned digit = unsigned(characters[i].unicode()) - u'0';
        if (digit > 9)
            return HashRefToUnitAddress(text);
        number = number * 10 + int(digit);
    }
    return number >= 1 && number <= LastVirtualAddress ? number : -1;
}

} // namespace

// ---- The memo of routes ------------------------------------------------------------------

// The last routes resolved under a memo scope: the texts each was given and
// the texts it gave.
struct TRouteMemo
{
    static constexpr int MaxSteps = 5;
    static constexpr int Size = 8;
    // The source, the number of steps and the options of a route in one
    // word (an entry being filled holds one no route has).
    static quint64 KeyOf(int steps, bool chained, bool allowNoOutputs, int kind)
    {
        return quint64(quint32(kind)) << 32 | quint64(quint8(steps)) << 8 | (chained ? 2u : 0u) |
               (allowNoOutputs ? 1u : 0u);
    }
    static constexpr quint64 NoKey = 0xFF00;
    struct TEntry
    {
        const TUnit* Source = nullptr;
        quint64 Key = NoKey;
        // Bit i: the text of step i changed (bit MaxSteps: the destination).
        unsigned Changed = 0;
        // The steps' texts, then (at MaxSteps) the destination: shares of
        // the route's texts, which the next routes mostly share too (texts
        // read from a table are kept once), so that they compare by their
        // place before their characters.
        std::array<QString, MaxSteps + 1> Given;
        std::array<QString, MaxSteps + 1> Result;
    };
    std::array<TEntry, Size> Entries;
    int Count = 0;
    int Next = 0;
    // The memo of the scope this one's scope is nested in.
    TRouteMemo* Outer = nullptr;
    // What the last viewer a route was seen from is (the source of a
    // unit's routes, mostly): asked of the unit once.
    struct TViewer
    {
        const TUnit* Unit = nullptr;
        bool Virtual = false;
        bool Radio = false;
        bool ParentKnown = false;
        int ParentAddress = 0;
    };
    TViewer Viewer;

    // Whether the entry was given the route's steps (at most MaxSteps; one
    // compare per step, written out).
    template <std::size_t... Step>
    static bool SameSteps(const TEntry& entry, QString* const* route, int steps, std::index_sequence<Step...>)
    {
        return ((int(Step) >= steps || SameUnitText(entry.Given[Step], *route[Step])) && ...);
    }
    const TEntry* Find(const TUnit* source, QString* const* route, int steps, quint64 key,
                       const QString& destination) const
    {
        for (int e = 0; e < Count; ++e) {
            const TEntry& entry = Entries[std::size_t(e)];
            if (entry.Source != source || entry.Key != key || !SameUnitText(entry.Given[MaxSteps], destination))
                continue;
            if (SameSteps(entry, route, steps, std::make_index_sequence<MaxSteps>()))
                return &entry;
        }
        return nullptr;
    }
    // The entry a new route takes (the oldest once all are used).
    TEntry& Take()
    {
        TEntry& entry = Entries[std::size_t(Next)];
        Next = (Next + 1) % Size;
        Count = std::min(Count + 1, Size);
        return entry;
    }
    void Forget()
    {
        Count = 0;
        Next = 0;
        Viewer.Unit = nullptr;
    }
    const TViewer& ViewerOf(const TUnit* unit)
    {
        if (Viewer.Unit != unit) {
            Viewer.Unit = unit;
            Viewer.Virtual = unit->HasVirtualAddress();
            // (Only asked of a viewer without a virtual address.)
            Viewer.Radio = !Viewer.Virtual && unit->HasRadioAddress();
            Viewer.ParentKnown = false;
        }
        return Viewer;
    }
    int ParentAddressOf(const TUnit* unit)
    {
        TViewer& viewer = const_cast<TViewer&>(ViewerOf(unit));
        if (!viewer.ParentKnown) {
            viewer.ParentAddress = unit->GetParentAddress();
            viewer.ParentKnown = true;
        }
        return viewer.ParentAddress;
    }
};

namespace {

// A text of the memo set to the route's text: left as it is when it already
// is a share of the same text.
inline void SetShare(QString& share, const QString& text)
{
    // (Texts of one place and one block, or of no block, are the same
    // share.)
    if (share.constData() != text.constData() || share.size() != text.size() ||
        share.data_ptr().d_ptr() != const_cast<QString&>(text).data_ptr().d_ptr())
        share = text;
}

} // namespace

TRouteMemoScope::TRouteMemoScope(TUnits& units) : FUnits(units), FMemo(std::make_unique<TRouteMemo>())
{
    FMemo->Outer = units.FRouteMemo;
    FUnits.FRouteMemo = FMemo.get();
}

TRouteMemoScope::~TRouteMemoScope()
{
    FUnits.FRouteMemo = FMemo->Outer;
}

void TUnits::ForgetRoutes()
{
    for (TRouteMemo* memo = FRouteMemo; memo; memo = memo->Outer)
        memo->Forget();
}

namespace {

// ResolveRoute's answer from the memo, when it holds the route: the route
// given the texts the memo kept. (Inline: a caller's fixed number of steps
// and options make a known route a few compares.)
inline bool AnswerFromMemo(const TRouteMemo* memo, const TUnit* source, QString* const* route, int steps, bool chained,
                           bool allowNoOutputs, int kind, QString& destination)
{
    constexpr int MaxSteps = TRouteMemo::MaxSteps;
    // (An entry holds only routes with a "#" reference, as the resolution
    // takes only those: the memo is asked first.)
    if (!memo || steps > MaxSteps)
        return false;
    const TRouteMemo::TEntry* known =
        memo->Find(source, route, steps, TRouteMemo::KeyOf(steps, chained, allowNoOutputs, kind), destination);
    if (!known)
        return false;
    // Only the steps that changed (an entry has no bits beyond its steps).
    for (unsigned changed = known->Changed & ((1u << MaxSteps) - 1); changed != 0; changed &= changed - 1) {
        const int i = std::countr_zero(changed);
        *route[i] = known->Result[std::size_t(i)];
    }
    if (known->Changed & (1u << MaxSteps))
        destination = known->Result[MaxSteps];
    return true;
}

} // namespace

void TUnits::ResolveRoute(const TUnit* source, QString* const* route, int steps, bool chained, bool allowNoOutputs,
                          int kind, QString& destination) const
{
    // (The steps' texts and the destination are distinct texts.)
    if (!AnswerFromMemo(FRouteMemo, source, route, steps, chained, allowNoOutputs, kind, destination))
        ResolveNewRoute(source, route, steps, chained, allowNoOutputs, kind, destination);
}

namespace {

// The action for each step below `steps` (at most the memo's), written out.
template <std::size_t... Step, class TStepAction>
inline void ForSteps(int steps, std::index_sequence<Step...>, const TStepAction& action)
{
    ((int(Step) < steps ? action(Step) : void()), ...);
}

// ResolveNewRoute with the steps' resolution given. (Inline for the same
// reason as AnswerFromMemo.)
template <class TResolveSteps>
inline void ResolveAndRemember(TRouteMemo* memo, const TUnit* source, QString* const* route, int steps, bool chained,
                               bool allowNoOutputs, int kind, QString& destination, const TResolveSteps& resolveSteps)
{
    constexpr int MaxSteps = TRouteMemo::MaxSteps;
    // Only "#" references are resolved: a route without one (a route saved
    // resolved) stays as it is, with or without the memo.
    if (!IsUnitHashRef(destination) &&
        std::none_of(route, route + steps, [](const QString* step) { return IsUnitHashRef(*step); }))
        return;
    if (!memo || steps > MaxSteps) {
        resolveSteps();
        return;
    }
    // The entry matches no route until it holds the results.
    TRouteMemo::TEntry& entry = memo->Take();
    entry.Key = TRouteMemo::NoKey;
    entry.Source = source;
    const auto everyStep = std::make_index_sequence<MaxSteps>();
    ForSteps(steps, everyStep, [&](std::size_t i) { SetShare(entry.Given[i], *route[i]); });
    SetShare(entry.Given[MaxSteps], destination);
    resolveSteps();
    entry.Changed = 0;
    ForSteps(steps, everyStep, [&](std::size_t i) {
        if (!SameUnitText(*route[i], entry.Given[i])) {
            entry.Changed |= 1u << i;
            entry.Result[i] = *route[i];
        }
    });
    if (!SameUnitText(destination, entry.Given[MaxSteps])) {
        entry.Changed |= 1u << MaxSteps;
        entry.Result[MaxSteps] = destination;
    }
    entry.Key = TRouteMemo::KeyOf(steps, chained, allowNoOutputs, kind);
}

} // namespace

void TUnits::ResolveNewRoute(const TUnit* source, QString* const* route, int steps, bool chained, bool allowNoOutputs,
                             int kind, QString& destination) const
{
    ResolveAndRemember(FRouteMemo, source, route, steps, chained, allowNoOutputs, kind, destination,
                       [&] { ResolveRouteSteps(source, route, steps, chained, allowNoOutputs, kind, destination); });
}

void TUnits::ResolveAddressAsSeenFrom(const TUnit* viewer, const QString& addressText, QString& reference,
                                      bool allowNoOutputs, bool allowReceiveOnly) const
{
    if (addressText == NoneRef) {
        reference = NoneRef;
        return;
    }
    if (!viewer) {
        reference = UnitAddressTextToHashRef(addressText);
        return;
    }
    qint32 address = 0;
    if (!TryTextToInt(addressText, address)) {
        reference = NoneRef;
        return;
    }
    const TUnit* target = TargetAsSeenFrom(viewer, address, allowNoOutputs, allowReceiveOnly);
    reference = target ? target->GetUnitID() : UnitAddressTextToHashRef(addressText);
}

const TUnit* TUnits::TargetAsSeenFrom(const TUnit* viewer, int address, bool allowNoOutputs,
                                      bool allowReceiveOnly) const
{
    const TUnit* target = nullptr;
    // Under a memo scope the viewer is asked what it is once (a unit's
    // routes are mostly seen from the unit).
    bool virtualViewer = false;
    bool radioViewer = false;
    if (FRouteMemo) {
        const TRouteMemo::TViewer& facts = FRouteMemo->ViewerOf(viewer);
        virtualViewer = facts.Virtual;
        radioViewer = facts.Radio;
    } else {
        virtualViewer = viewer->HasVirtualAddress();
        radioViewer = !virtualViewer && viewer->HasRadioAddress();
    }
    if (virtualViewer) {
        if (IsRadioNumber(address)) {
            target = FindByAddressNumberAndSecondary(address, 0);
        } else if (const int parentAddress =
                       FRouteMemo ? FRouteMemo->ParentAddressOf(viewer) : viewer->GetParentAddress();
                   parentAddress != 0) {
            target = FindByAddressNumberAndSecondary(address, parentAddress);
            if (!target) {
                const TUnit* radio = FindByAddressNumberAndSecondary(address, 0);
                if (radio && radio->HasRadioAddress() && radio->GetSecondaryAddress() == 0)
                    target = radio;
            }
        }
    } else if (radioViewer) {
        if (IsRadioNumber(address)) {
            target = FindByAddressNumberAndSecondary(address, 0);
        } else {
            target = FindByAddressNumberAndSecondary(address, viewer->GetAddress());
            if (!target)
                target = FindByAddressNumberAndSecondary(address, 0);
        }
    }
    if (!target || (target->HasNoOutputs() && !(allowNoOutputs && allowReceiveOnly)) ||
        (target->IsReceiveOnly() && !allowReceiveOnly))
        return nullptr;
    return target;
}

const TUnit* TUnits::ResolveAddressNumberAsSeenFrom(const TUnit* viewer, int address, QString& reference,
                                                    bool allowNoOutputs, bool allowReceiveOnly) const
{
    const TUnit* target =
        address != -1 && viewer ? TargetAsSeenFrom(viewer, address, allowNoOutputs, allowReceiveOnly) : nullptr;
    if (target)
        reference = target->GetUnitID();
    else
        AssignAddressNumberRef(reference, address);
    return target;
}

const TUnit* TUnits::DestinationAsSeenFrom(const TUnit* viewer, int address, bool allowNoOutputs) const
{
    const TUnit* target = address != -1 && viewer ? TargetAsSeenFrom(viewer, address, allowNoOutputs, true) : nullptr;
    if (target)
        return FirstUnitOfIDOf(target);
    // The unit whose ID is the "#" reference itself: while the index shows
    // no such ID, there is none to look for.
    if (address != -1 && !MayHoldHashID())
        return nullptr;
    return FindByID(AddressNumberRef(address));
}

const TUnit* TUnits::UnitOfRouteRef(const QString& reference, const TUnit* named) const
{
    if (!IsUnitIDRef(reference))
        return nullptr;
    return named ? FirstUnitOfIDOf(named) : FindByID(reference);
}

void TUnits::ResolveAddressFromRef(const QString& viewerReference, const QString& addressText, QString& reference,
                                   bool allowNoOutputs, bool allowReceiveOnly) const
{
    const TUnit* viewer = IsUnitIDRef(viewerReference) ? FindByID(viewerReference) : nullptr;
    ResolveAddressAsSeenFrom(viewer, addressText, reference, allowNoOutputs, allowReceiveOnly);
}

const TUnit* TUnits::UniqueUnitOfHashRef(const QString& reference, bool forIOMappings) const
{
    const int address = UnitAddressOfHashRef(reference);
    if (address < 0)
        return nullptr;
    const TUnit* found = nullptr;
    int count = 0;
    QList<TUnit*> scratch;
    for (TUnit* unit : OwnersOfAddress(address, scratch)) {
        if (!IsDecimalTextOf(unit->GetAddressText(), address))
            continue;
        found = unit;
        ++count;
    }
    // (The unit's kind asked before its address, which it reads from its
    // text.)
    if (count != 1 || found->HasNoOutputs() || !found->HasRadioAddress() || found->IsReceiveOnly() ||
        found->IsBroadcastGroup())
        return nullptr;
    return (forIOMappings ? found->SupportsIOMappings() : found->SupportsBlockMappings()) ? found : nullptr;
}

void TUnits::HashRefToUniqueUnitID(const QString& reference, bool forIOMappings, QString& result) const
{
    const TUnit* unit = UniqueUnitOfHashRef(reference, forIOMappings);
    if (unit)
        result = unit->GetUnitID();
    else if (&result != &reference)
        result = reference;
}

void TUnits::HashRefsToUniqueUnitIDs(QString& r1, QString& r2, QString& r3, QString& r4, QString& r5,
                                     bool forIOMappings) const
{
    for (QString* reference : {&r1, &r2, &r3, &r4, &r5})
        HashRefToUniqueUnitID(*reference, forIOMappings, *reference);
}

void TUnits::HashRefArrayToUniqueUnitIDs(QStringList& references, bool forIOMappings) const
{
    for (QString& reference : references)
        HashRefToUniqueUnitID(reference, forIOMappings, reference);
}

void TUnits::ResolveDestination(const TUnit* lastHop, bool allowNoOutputs, int kind, QString& destination) const
{
    if (!IsUnitHashRef(destination))
        return;
    const TUnit* target = DestinationAsSeenFrom(lastHop, UnitAddressOfHashRef(destination), allowNoOutputs);
    if (!target)
        return;
    if (!target->SupportsIOMappings() && (kind == KindIO || kind == KindOP))
        return;
    if (target->IsType240C() || kind == KindCommsFail || !target->HasNoOutputs())
        destination = target->GetUnitID();
}

void TUnits::ResolveRouteSteps(const TUnit* source, QString* const* route, int steps, bool chained, bool allowNoOutputs,
                               int kind, QString& destination) const
{
    // The unit whose ID a step was given here; the unit of that step's text
    // is then found from it without hashing the ID again.
    std::array<const TUnit*, TRouteMemo::MaxSteps> few{};
    std::vector<const TUnit*> many;
    if (steps > int(few.size()))
        many.assign(std::size_t(steps), nullptr);
    const TUnit** named = many.empty() ? few.data() : many.data();
    // Each "#" step becomes the ID of the only unit at its address that may
    // take it, else is seen from the step before it; a step reads only the
    // steps before it, so one pass takes them in order. The pass notes the
    // last step on the route.
    const bool resolveSteps = kind != KindCommsFail;
    int lastOnRoute = -1;
    for (int i = 0; i < steps; ++i) {
        QString& step = *route[i];
        if (resolveSteps && IsUnitHashRef(step)) {
            if (const TUnit* unit = UniqueUnitOfHashRef(step, true)) {
                step = unit->GetUnitID();
                named[i] = unit;
            }
            if (IsUnitHashRef(step)) {
                const TUnit* viewer = i == 0 || !chained ? source : UnitOfRouteRef(*route[i - 1], named[i - 1]);
                named[i] = ResolveAddressNumberAsSeenFrom(viewer, UnitAddressOfHashRef(step), step, false, false);
            }
        }
        if (IsOnRoute(step))
            lastOnRoute = i;
    }
    if (!IsUnitHashRef(destination))
        return;
    // The last repeater on the route sees the destination; without one, the
    // source.
    const TUnit* lastHop = nullptr;
    if (lastOnRoute >= 0)
        lastHop = UnitOfRouteRef(*route[lastOnRoute], named[lastOnRoute]);
    else if (source)
        lastHop = UnitOfRouteRef(source->GetUnitID(), source);
    ResolveDestination(lastHop, allowNoOutputs, kind, destination);
}

void TUnits::ResolveMappingUnitRefs(const TUnit* source, QString& repeater1, bool allowNoOutputs, int kind,
                                    QString& destination, QString& repeater5, QString& repeater4, QString& repeater3,
                                    QString& repeater2) const
{
    QString* const route[] = {&repeater1, &repeater2, &repeater3, &repeater4, &repeater5};
    // (ResolveRoute with its steps and options known here.)
    if (!AnswerFromMemo(FRouteMemo, source, route, 5, true, allowNoOutputs, kind, destination))
        ResolveAndRemember(FRouteMemo, source, route, 5, true, allowNoOutputs, kind, destination,
                           [&] { ResolveRouteSteps(source, route, 5, true, allowNoOutputs, kind, destination); });
}

TUnit* TUnits::ResolveMappingDestination(const TUnit* source, const QString& repeater1, bool allowNoOutputs, int kind,
                                         const QString& destination, const QString& repeater5, const QString& repeater4,
                                         const QString& repeater3, const QString& repeater2) const
{
    QString r1 = repeater1, r2 = repeater2, r3 = repeater3, r4 = repeater4, r5 = repeater5;
    QString resolved = destination;
    ResolveMappingUnitRefs(source, r1, allowNoOutputs, kind, resolved, r5, r4, r3, r2);
    return FindByID(resolved);
}

void TUnits::ResolveRepeaterListRefs(const TUnit* source, QStringList& repeaters, bool allowNoOutputs, int kind,
                                     QString& destination) const
{
    QVarLengthArray<QString*, 5> route;
    for (QString& repeater : repeaters)
        route.append(&repeater);
    ResolveRoute(source, route.data(), int(route.size()), false, allowNoOutputs, kind, destination);
}

namespace {

// The source of an incoming route: the unit of its ID, or the only unit at
// its "#" address that can send. `owners` gets the units at the address.
template <class Units>
const TUnit* IncomingSource(const Units& units, const QString& sourceReference, QList<TUnit*>& owners, bool& listed)
{
    listed = false;
    if (const TUnit* unit = units.FindByID(sourceReference))
        return unit;
    const int address = HashRefToUnitAddress(sourceReference);
    if (!IsUnitHashRef(sourceReference) || address < 0)
        return nullptr;
    owners = units.ListUnitsOwningAddress(address);
    listed = true;
    if (owners.size() == 1 && !owners.first()->IsReceiveOnly() && !owners.first()->IsBroadcastGroup())
        return owners.first();
    return nullptr;
}

// Without a source unit: the owner hosted by the first hop names the source.
void SourceFromFirstHop(const QList<TUnit*>& owners, const QString& firstHop, QString& sourceReference)
{
    if (IsNoneUnitRef(firstHop) || !IsUnitIDRef(firstHop))
        return;
    for (const TUnit* owner : owners) {
        if (owner->GetParentUnitID() == firstHop) {
            sourceReference = owner->GetUnitID();
            return;
        }
    }
}

} // namespace

void TUnits::ResolveIncomingRouteRefs(QString& sourceReference, QString& repeater1, bool, int kind,
                                      const TUnit* destination, QString& repeater5, QString& repeater4,
                                      QString& repeater3, QString& repeater2) const
{
    HashRefsToUniqueUnitIDs(repeater1, repeater2, repeater3, repeater4, repeater5, true);
    QList<TUnit*> owners;
    bool listed = false;
    const TUnit* source = IncomingSource(*this, sourceReference, owners, listed);
    QString destinationCopy = destination ? destination->GetUnitID() : QString();
    ResolveMappingUnitRefs(source, repeater1, false, kind, destinationCopy, repeater5, repeater4, repeater3, repeater2);
    if (source) {
        sourceReference = source->GetUnitID();
    } else if (listed) {
        const QString destinationID = destination ? destination->GetUnitID() : QString();
        SourceFromFirstHop(owners, IsNoneUnitRef(repeater1) ? destinationID : repeater1, sourceReference);
    }
}

void TUnits::ResolveIncomingRouteListRefs(QString& sourceReference, QStringList& repeaters, bool, int kind,
                                          const TUnit* destination) const
{
    HashRefArrayToUniqueUnitIDs(repeaters, true);
    QList<TUnit*> owners;
    bool listed = false;
    const TUnit* source = IncomingSource(*this, sourceReference, owners, listed);
    QString destinationCopy = destination ? destination->GetUnitID() : QString();
    ResolveRepeaterListRefs(source, repeaters, false, kind, destinationCopy);
    if (source) {
        sourceReference = source->GetUnitID();
    } else if (listed) {
        const QString destinationID = destination ? destination->GetUnitID() : QString();
        const bool noFirst = repeaters.isEmpty() || IsNoneUnitRef(repeaters.first());
        SourceFromFirstHop(owners, noFirst ? destinationID : repeaters.first(), sourceReference);
    }
}

bool TUnits::GetRefEndpoint(const QString& unitReference, const QString& ioText, int& unitAddress, int& ioNumber,
                            bool flag) const
{
    if (IsUnitIDRef(unitReference)) {
        const TUnit* unit = FindByID(unitReference);
        return unit && unit->ResolveIOReference(ioText, flag, unitAddress, ioNumber);
    }
    if (IsUnitHashRef(unitReference) && IsUnitHashRef(ioText)) {
        unitAddress = HashRefToUnitAddress(unitReference);
        ioNumber = HashRefToAddress(ioText);
        return true;
    }
    return false;
}

TUnit* TUnits::FindDestinationUnit(int sourceAddress, const QList<int>& repeaterAddresses, int destinationAddress) const
{
    const QList<TUnit*> owners = ListUnitsOwningAddress(destinationAddress);
    if (owners.isEmpty())
        return nullptr;
    if (owners.size() == 1)
        return owners.first()->HasNoOutputs() ? nullptr : owners.first();
    if (destinationAddress < FirstVirtualAddress || destinationAddress > LastVirtualAddress)
        return nullptr;
    const int lastHop = repeaterAddresses.isEmpty() ? sourceAddress : repeaterAddresses.last();
    for (TUnit* owner : owners)
        if (owner->GetParentAddress() == lastHop)
            return owner;
    return nullptr;
}

TUnit* TUnits::FindUnitSharingAddressWithMapping(const TUnit* unit, const QString& destination,
                                                 const QStringList& path) const
{
    if (!unit)
        return nullptr;
    for (TUnit* other : Units())
        if (other != unit && other->HasVirtualAddress() && other->GetAddressText() == unit->GetAddressText() &&
            other->HasMappingWithPath(destination, path))
            return other;
    return nullptr;
}
