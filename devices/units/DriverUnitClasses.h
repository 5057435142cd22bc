// The unit classes served by a driver library by model text, and the driver
// binding the project's driver tools use: the device models' part of the
// program's start-up for these units.
#pragma once

class TServiceScope;

// Registers in UnitClasses(): the 240 and 720 families (the 240-2 and 720-2
// as their broadcast kind while the development switch BroadCast is on),
// the 360 and 380 families and, for every other model text, TUnitDLL; and
// installs the driver binding in DriverLibrarySeam().
void RegisterDriverUnitClasses(TServiceScope& services);
