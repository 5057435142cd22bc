// The register areas of N8 units: the rows every N8 table is made of and the
// six tables the unit hands to its users (mapping sources and destinations,
// the register map, the diagnostics map, fail-safe blocks, word registers).
// Each routine empties the array and appends its areas in ascending order.
#pragma once

#include "project/units/IORegisterTypes.h"

// Sources of mappings: every area, readable.
void BuildN8SourceRegisterRanges(TIOAddressRestrictionRangeArray& ranges);
// Destinations of mappings: the writable areas.
void BuildN8WritableRegisterRanges(TIOAddressRestrictionRangeArray& ranges);
// The unit's register map (I/O grid, register descriptions).
void BuildN8RegisterMap(TIOAddressRestrictionRangeArray& ranges);
// The register map without the floating-point areas.
void BuildN8DiagnosticRegisterMap(TIOAddressRestrictionRangeArray& ranges);
// Output areas (fail-safe blocks).
void BuildN8OutputRegisterRanges(TIOAddressRestrictionRangeArray& ranges);
// Word areas (sensitivity blocks and further word-register choices).
void BuildN8WordRegisterRanges(TIOAddressRestrictionRangeArray& ranges);
