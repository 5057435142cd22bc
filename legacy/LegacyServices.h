// The legacy subsystem's part of the program's start-up, and the lists it
// gives the units of the device models.
#pragma once

#include <memory>

class ILegacyIOList;
class IUnitMapList;
class TServiceScope;
class TUnit;

// Registers the wrappers of the legacy I/O tables (sensitiv, PulsedIn,
// Setpoint, Dio, Pulsedou) with the project.
void RegisterLegacyServices(TServiceScope& services);

// A legacy unit's I/O list: every point of its unit type, new or loaded. The
// unit classes served by a driver library answer it from
// TUnit::CreateInputOutputs.
std::unique_ptr<ILegacyIOList> CreateLegacyIOList(TUnit& unit, bool newUnit);
// A legacy unit's plain mapping list, empty (TUnit::CreateMaps); the project
// load fills it from the Mapping table.
std::unique_ptr<IUnitMapList> CreateLegacyMapList(TUnit& unit);
