// The step of a project load that reads the mapping rows into the units'
// mapping lists.
#pragma once

class TUnits;

// Each live row of the Mapping table goes to the mapping list of the unit
// its FRMADDR names, when that unit exists, is no 240C gateway and keeps a
// plain mapping list; one progress step per row.
void LoadLegacyMappingRows(TUnits& units);
