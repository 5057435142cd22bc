// The device models' part of the program's start-up.
#pragma once

class TServiceScope;

// Registers the unit classes of the device models by model text
// (UnitClasses): the 720R-M family.
void RegisterDevicesServices(TServiceScope& services);
