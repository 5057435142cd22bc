// The block mappings of the 720R-MT units when a unit they name changes
// type (it is replaced by a new unit of the other type, which takes over
// its name and address) or is deleted.
//
// A 720R-MT replaced by another 720R-MT unit hands its whole image (its
// mappings and its table and timing settings) to the new unit; any other
// type keeps no block mappings. A mapping of a 720R-MT that writes to (or
// is repeated by) the unit replaced stays when the new unit can take it: a
// unit of the same class always, another only for a single-register mapping
// whose output the new unit has. The mappings that cannot stay are named
// before anything changes and deleted, with what they hold at their
// destinations, once the change goes ahead.
#pragma once

#include "legacy/mappings/UnitRetype.h"

#include <QList>

class TUnit;
class TUnits;

// The mappings of every 720R-MT unit that `retyped` cannot keep in place of
// `old`, in list order: the old unit's own first, then the other units'.
QList<TRetypeLoss> BlockMappingsLostByRetype(const TUnits& units, const TUnit& old, const TUnit& retyped);
// Both are 720R-MT units: the new unit's image takes over the old one's.
bool TakesOverBlockMappings(const TUnit& old, const TUnit& retyped);
// Before the old unit goes: the new unit's image becomes a copy of the old
// one's (written once the new unit stands at the old address, see
// SettleRetypedBlockMappings).
void TakeOverBlockMappings(TUnit& retyped, const TUnit& old);
// Once the new unit stands at the old address and every reference names it:
// its image is stored under its key, and the mappings of every 720R-MT
// unit that write to it (its own taken over too) count the outputs they
// write as used, as a project opened again counts them.
void SettleRetypedBlockMappings(const TUnits& units, TUnit& retyped);
