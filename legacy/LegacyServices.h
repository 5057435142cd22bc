// What the legacy I/O and mapping subsystem gives the program: the I/O list
// of a legacy unit, its plain mapping list, the project load's mapping step
// and the wrappers of the legacy I/O tables. The program's start-up calls
// RegisterLegacyServices once.
#pragma once

#include <memory>

class ILegacyIOList;
class IUnitMapList;
class TUnit;

// The unit's legacy I/O list: every point of its unit type, new or loaded.
std::unique_ptr<ILegacyIOList> CreateLegacyIOList(TUnit& unit, bool newUnit);
// The unit's plain mapping list, empty.
std::unique_ptr<IUnitMapList> CreateLegacyMapList(TUnit& unit);

// Installs the factories above in the units' hooks, the project load's
// mapping step and the legacy table wrappers.
void RegisterLegacyServices();
