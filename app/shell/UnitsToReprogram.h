// The units that must be written again before mapping changes take effect:
// the mapping models name them as they change links between units, and the
// main window tells the user once when the mappings page is left.
#pragma once

#include <QString>
#include <QStringList>

class TUnit;

// Marks the warning due and adds the unit's name, then the other unit's, to
// the list; an empty name, or a name the list already holds (compared whole,
// so "Pump1" is added after "Pump10"), is not added again.
void AddUnitsToReprogram(const QString& unitName, const QString& otherUnitName);
// The same for units (nil for none).
void AddUnitsToReprogramOf(TUnit* unit, TUnit* other);
// The names joined by ", ", as the warning shows them.
QString UnitsToReprogramText();
// With a project open and the warning due: "The following units MUST be
// reprogrammed for the new mappings to take effect: " and the names
// (warning, OK); then the flag and the list are cleared. True when shown.
bool ShowReprogramWarning();
