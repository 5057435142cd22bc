#include "legacy/mappings/UnitRetype.h"

#include "legacy/image240c/Map240c.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/io/InputOutput.h"
#include "legacy/mappings/Maps.h"
#include "legacy/mappings/RouteHelpers.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

// A reference to no I/O point: a mapping never completed, or one whose
// kind names none.
bool NamesNoIO(const QString& reference)
{
    const QString text = reference.trimmed();
    return text.isEmpty() || text == NoneRef || text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0;
}

// The unit's caption of the I/O name (as the mappings page shows it), else
// the name itself.
QString CaptionOf(const TUnit* unit, const QString& name)
{
    const ILegacyIOList* list = unit ? unit->GetInputOutputs() : nullptr;
    const QString caption = list && IsIDRef(name) ? list->GetDisplayCaptionOfName(name) : QString();
    return caption.isEmpty() ? name : caption;
}

QString UnitNameOf(const TUnits& units, const TUnit* unit, const QString& reference)
{
    if (reference == QLatin1String("0"))
        return QStringLiteral("All Units");
    if (unit)
        return unit->GetUnitName();
    QString text = reference;
    return units.RefToDisplayText(text) ? text : reference;
}

// The unit the reference names: by ID, or a "#" address that one unit
// holds.
TUnit* UnitOfRef(const TUnits& units, const QString& reference)
{
    if (TUnit* unit = units.FindByRef(reference))
        return unit;
    if (!IsUnitHashRef(reference))
        return nullptr;
    const QList<TUnit*> owners = units.ListUnitsOwningAddress(HashRefToUnitAddress(reference));
    return owners.size() == 1 ? owners.front() : nullptr;
}

// "<owner>: <source> to <destination unit> <destination I/O>", as the
// owner's mappings page lists the mapping.
QString DescribeMapping(const TUnits& units, TMap& mapping)
{
    const TUnit* owner = mapping.GetOwnerUnit();
    TUnit* destination = UnitOfRef(units, mapping.GetDestinationUnitRef());
    QString source;
    QString io;
    switch (mapping.GetKind()) {
    case TMappingKind::CommsFail:
        source = QStringLiteral("Comms Fail");
        io = CaptionOf(owner, mapping.GetDestinationIOName());
        break;
    case TMappingKind::Startup:
        source = QStringLiteral("Start up");
        break;
    default:
        source = CaptionOf(owner, mapping.GetSourceIOName());
        io = destination && destination->IsType240C() ? destination->GetIncomingMappingDisplayName(&mapping)
                                                      : CaptionOf(destination, mapping.GetDestinationIOName());
        break;
    }
    QString text = (owner ? owner->GetUnitName() : mapping.GetSourceUnitRef()) + QStringLiteral(": ") + source +
                   QStringLiteral(" to ") + UnitNameOf(units, destination, mapping.GetDestinationUnitRef());
    if (!io.isEmpty())
        text += u' ' + io;
    return text;
}

QString DescribeOutputMapping(const TUnits& units, const TUnit& gateway, const TMap240c& mapping)
{
    const TUnit* remote = mapping.RemoteUnitByAddress();
    return gateway.GetUnitName() + QStringLiteral(": ") + RegisterPrefix + mapping.GetImageLocationText() +
           QStringLiteral(" to ") + UnitNameOf(units, remote, mapping.RemoteRef()) + u' ' +
           CaptionOf(remote, mapping.GetDestinationIOName());
}

// The old unit's own mapping works on the new unit.
bool OwnMappingKept(const TMap& mapping, const TUnit& old, const TUnit& retyped)
{
    switch (mapping.GetKind()) {
    case TMappingKind::IO:
        return RetypedUnitHasIO(old, retyped, mapping.GetSourceIOName(), true);
    case TMappingKind::CommsFail:
        return RetypedUnitHasIO(old, retyped, mapping.GetDestinationIOName(), false);
    case TMappingKind::Startup:
        return !retyped.HasNoOutputs();
    default:
        return true;
    }
}

// The new unit keeps legacy mappings in its own list, loaded from the
// Mapping table.
bool KeepsMappingList(const TUnit& unit)
{
    return MapsOf(&unit) && unit.LoadsMappingTableRows() && !unit.IsType240C();
}

// The list's mappings that the test says cannot be kept, with those that
// deleting them deletes along (as the mappings page deletes them), in list
// order.
template <class F> void AddListLosses(const TUnits& units, TMaps& maps, F&& lost, QList<TRetypeLoss>& losses)
{
    std::vector<const TMap*> going;
    for (int i = 0; i < maps.Count(); ++i)
        if (lost(*maps.Item(i)))
            going.push_back(maps.Item(i));
    if (going.empty())
        return;
    const std::vector<TMap*> along = maps.DependantsOf(going);
    going.insert(going.end(), along.begin(), along.end());
    TMaps* list = &maps;
    for (int i = 0; i < maps.Count(); ++i) {
        TMap* mapping = maps.Item(i);
        if (std::find(going.begin(), going.end(), mapping) != going.end())
            losses.append(
                {DescribeMapping(units, *mapping), [list, id = mapping->GetID()] { list->DeleteMappingByID(id); }});
    }
}

} // namespace

bool RetypedUnitHasIO(const TUnit& old, const TUnit& retyped, const QString& ioReference, bool input)
{
    if (NamesNoIO(ioReference))
        return true;
    QString name = ioReference;
    if (IsHashRef(ioReference)) {
        // A register of a unit of the 240-C kind is one it links a sender
        // to, none of its I/O points: a unit of the same class takes the
        // links over, no other.
        if (old.IsType240C())
            return typeid(old) == typeid(retyped);
        const int number = HashRefToAddress(ioReference);
        name = number >= 1 ? old.GetIONumberText(number - 1) : QString();
        if (name != (number >= 1 ? retyped.GetIONumberText(number - 1) : QString()))
            return false;
        if (!IsIDRef(name))
            return true;
    }
    const TInputOutput* io = TInputOutput::AsInputOutput(retyped.FindIOByNameAndKind(name, input));
    return io && io->IsNonInput() != input;
}

QList<TRetypeLoss> LegacyMappingsLostByRetype(const TUnits& units, const TUnit& old, const TUnit& retyped)
{
    QList<TRetypeLoss> losses;
    // A mapping that writes to an output the new unit lacks cannot be kept,
    // whichever unit owns it: the old unit itself among them (a mapping of
    // its own inputs to its own outputs).
    const auto writesToLostOutput = [&](const TMap& mapping) {
        return mapping.GetKind() == TMappingKind::IO && UnitOfRef(units, mapping.GetDestinationUnitRef()) == &old &&
               !RetypedUnitHasIO(old, retyped, mapping.GetDestinationIOName(), false);
    };
    if (TMaps* own = MapsOf(&old)) {
        const bool listKept = KeepsMappingList(retyped);
        AddListLosses(
            units, *own,
            [&](const TMap& mapping) {
                return !listKept || !OwnMappingKept(mapping, old, retyped) || writesToLostOutput(mapping);
            },
            losses);
    }
    for (TUnit* unit : units.Units()) {
        if (unit == &old)
            continue;
        if (TMaps* maps = MapsOf(unit))
            AddListLosses(units, *maps, writesToLostOutput, losses);
        if (TMaps240c* image = TMaps240c::Of(unit))
            for (TMap240c* mapping : image->AllMappings())
                if (mapping->IsOutputMapping240c() && mapping->RemoteUnitByAddress() == &old &&
                    !RetypedUnitHasIO(old, retyped, mapping->GetDestinationIOName(), false))
                    losses.append({DescribeOutputMapping(units, *unit, *mapping),
                                   [image, id = mapping->GetID()] { image->DeleteMappingByID(id); }});
    }
    return losses;
}

namespace {

// The unit's ID stands in one of the mapping's repeater places.
bool RelaysThrough(const TMapping& mapping, const QString& id)
{
    for (int position = 1; position <= TMapping::RepeaterCount; ++position)
        if (mapping.GetRepeater(position) == id)
            return true;
    return false;
}

} // namespace

TUnitFillFilter LegacyRepeaterFilter(const TUnitBase* exclude)
{
    TUnitFillFilter filter;
    filter.Exclude = exclude;
    filter.NoReceiveOnly = true;
    filter.NoUnitsWithoutOutputs = true;
    filter.IOMappingUnits = true;
    return filter;
}

bool CanRelayLegacyMappings(const TUnit& unit)
{
    return LegacyRepeaterFilter().Passes(unit);
}

QList<TRetypeLoss> LegacyPathsLeftByRetype(const TUnits& units, const TUnit& old, const TUnit& retyped)
{
    QList<TRetypeLoss> left;
    if (CanRelayLegacyMappings(retyped))
        return left;
    const QString oldID = old.GetUnitID();
    const TUnit* leaving = &old;
    for (TUnit* unit : units.Units()) {
        if (unit == &old)
            continue;
        if (TMaps* maps = MapsOf(unit))
            for (int i = 0; i < maps->Count(); ++i) {
                TMap* mapping = maps->Item(i);
                if (!RelaysThrough(*mapping, oldID))
                    continue;
                left.append({DescribeMapping(units, *mapping), [maps, leaving, id = mapping->GetID()] {
                                 for (int index = 0; index < maps->Count(); ++index)
                                     if (TMap* kept = maps->Item(index); kept->GetID() == id) {
                                         kept->RemoveRepeaterUnitMovingLink(leaving);
                                         kept->Save();
                                         return;
                                     }
                             }});
            }
        if (TMaps240c* image = TMaps240c::Of(unit))
            for (TMap240c* mapping : image->AllMappings())
                if (mapping->IsOutputMapping240c() && RelaysThrough(*mapping, oldID))
                    left.append(
                        {DescribeOutputMapping(units, *unit, *mapping), [image, leaving, id = mapping->GetID()] {
                             for (TMap240c* kept : image->AllMappings())
                                 if (kept->GetID() == id) {
                                     kept->RemoveRepeaterUnitMovingLink(leaving);
                                     kept->Rehome();
                                     return;
                                 }
                         }});
    }
    return left;
}

namespace {

// Each mapping of the other units and of the gateways that writes to an
// output of the unit.
template <class F> void ForEachMappingWritingTo(const TUnits& units, const TUnit& unit, F&& visit)
{
    for (TUnit* other : units.Units()) {
        if (other == &unit)
            continue;
        if (TMaps* maps = MapsOf(other))
            for (int i = 0; i < maps->Count(); ++i)
                if (maps->Item(i)->GetKind() != TMappingKind::CommsFail &&
                    UnitOfRef(units, maps->Item(i)->GetDestinationUnitRef()) == &unit)
                    visit(*maps->Item(i));
        if (TMaps240c* image = TMaps240c::Of(other))
            for (TMap240c* mapping : image->AllMappings())
                if (mapping->IsOutputMapping240c() && mapping->RemoteUnitByAddress() == &unit)
                    visit(*mapping);
    }
}

} // namespace

void HandOverMappings(const TUnits& units, TUnit& old)
{
    ForEachMappingWritingTo(units, old, [](TMapping& mapping) { mapping.SetOutputInUse(false); });
    if (TMaps* maps = MapsOf(&old))
        maps->HandOverAll();
}

void CountRetypedUnitOutputs(const TUnits& units, TUnit& retyped)
{
    if (TMaps* maps = MapsOf(&retyped))
        maps->MarkOutputsInUse();
    ForEachMappingWritingTo(units, retyped, [](TMapping& mapping) { mapping.SetOutputInUse(true); });
}
