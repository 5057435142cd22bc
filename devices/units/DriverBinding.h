// The driver binding the project's driver tools use: the device models' part
// of the program's start-up for the units a driver library serves (their
// classes are rows of the model factory's table).
#pragma once

class TServiceScope;

// Installs the driver binding in DriverLibrarySeam().
void RegisterDriverBinding(TServiceScope& services);
