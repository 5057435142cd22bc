// The device models' part of the program's start-up.
#pragma once

class TServiceScope;

// Registers the unit classes of the device models by model text
// (UnitClasses, the model factory's table), and installs the driver binding
// (DriverLibrarySeam).
void RegisterDevicesServices(TServiceScope& services);
