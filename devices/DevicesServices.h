// The device models' part of the program's start-up.
#pragma once

class TServiceScope;

// Registers the unit classes of the device models by model text
// (UnitClasses): the 720R-M family, and the units served by a driver
// library with the driver binding (DriverLibrarySeam).
void RegisterDevicesServices(TServiceScope& services);
