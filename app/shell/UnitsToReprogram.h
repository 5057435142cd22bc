// The units that must be written again before mapping changes take effect:
// the mapping models name them as they change links between units, and the
// main window tells the user once when the mappings page is left.
//
// The list belongs to the open project: it keeps the units by their IDs,
// follows a unit that another takes the place of (Change Unit Type), names
// only the units the project still holds, and is emptied when its project
// goes.
#pragma once

#include <QString>

class TUnit;

// Marks the warning due and adds the unit, then the other unit (nil for
// none), each once.
void AddUnitsToReprogramOf(const TUnit* unit, const TUnit* other);
// The names of the listed units the project holds, joined by ", ", as the
// warning shows them.
QString UnitsToReprogramText();
// With a project open and the warning due: "The following units MUST be
// reprogrammed for the new mappings to take effect: " and the names
// (warning, OK), when any of the units is left; then the flag and the list
// are cleared. True when shown.
bool ShowReprogramWarning();
// The list and the flag go with their project.
void ClearUnitsToReprogram();
