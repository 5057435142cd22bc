// The legacy mappings that name a unit whose type changes.
//
// A unit changes type by being replaced with a new unit of the other type,
// which takes over the old unit's name and address. A mapping that names
// the old unit keeps working when the new unit has the I/O point the
// mapping names on the old one: the point of the same I/O name, an input
// where the mapping reads the unit, an output where it writes to it. Such
// mappings are kept, with the routes and links that gateways and N8 units
// hold for them; the others cannot be kept. They are named to the user
// before anything changes, and deleted as the mappings page deletes them
// once the change goes ahead.
#pragma once

#include "project/unitlist/UnitsObject.h"

#include <QList>
#include <QString>

#include <functional>

// A mapping the change of type cannot keep: the line that names it, and
// the deletion with its links and dependants (it finds the mapping again
// first, and does nothing when a deletion before it took it along).
struct TRetypeLoss
{
    QString Text;
    std::function<void()> Delete;
};

// Whether the new unit has the point that an I/O reference of a mapping
// names on the old unit: an I/O name, or "#" and the 1-based number of the
// old unit's I/O (then the new unit must give the same name for that
// number; a number neither unit names stands as it is). An input where
// `input`, else an output. A reference that names no point ("None", "-1",
// empty, a register of an old unit of the 240-C kind) names nothing the new
// unit could lack.
bool RetypedUnitHasIO(const TUnit& old, const TUnit& retyped, const QString& ioReference, bool input);

// The legacy mappings naming `old` that `retyped` cannot keep, in list
// order: the old unit's own mappings (all of them when the new unit keeps
// no legacy mapping list; else those whose input, or for a CommsFail
// mapping whose own output, the new unit lacks, the start-up polls when it
// has no outputs, and those that write to an output of the old unit itself
// that the new unit lacks), then the I/O mappings of the other units and the
// output mappings of the gateways that write to an output the new unit
// lacks.
QList<TRetypeLoss> LegacyMappingsLostByRetype(const TUnits& units, const TUnit& old, const TUnit& retyped);

// The units the legacy mapping dialogs offer as repeaters (all but
// `exclude`): those that can relay legacy mappings.
TUnitFillFilter LegacyRepeaterFilter(const TUnitBase* exclude = nullptr);
// Whether the unit can relay legacy mappings: the mapping dialogs offer it
// as a repeater.
bool CanRelayLegacyMappings(const TUnit& unit);

// The legacy mappings of the other units and the output mappings of the
// gateways that relay through `old`, when `retyped` cannot relay, in list
// order: the change takes the unit out of their paths as Delete Unit does,
// the links that gateways and N8 units keep for them moving along (it finds
// the mapping again first, and does nothing when a deletion took it).
QList<TRetypeLoss> LegacyPathsLeftByRetype(const TUnits& units, const TUnit& old, const TUnit& retyped);

// Before the old unit goes: its mappings leave its list as they stand
// (their rows stay in the Mapping table, and the routes and links that
// gateways and N8 units keep for them stay too, for the new unit to take
// over once the tables name it), and neither they nor the mappings that
// write to the old unit's outputs count an output as used any more.
void HandOverMappings(const TUnits& units, TUnit& old);
// Once the tables name the new unit and its list holds the mappings it took
// over: they and the mappings that write to its outputs count the outputs
// they write as used.
void CountRetypedUnitOutputs(const TUnits& units, TUnit& retyped);
