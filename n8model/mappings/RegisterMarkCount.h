// The register marks the N8 units keep (the usage counts their register
// selectors read) counted afresh from the mappings the project's units hold,
// and compared with what the units keep.
#pragma once

#include <QStringList>

class TUnits;

// One line per register whose kept counts differ from a fresh count of every
// mapping of the project's N8 units (each kind of mark, at each N8 unit);
// empty when they agree.
QStringList RegisterMarkDifferences(const TUnits& units);
