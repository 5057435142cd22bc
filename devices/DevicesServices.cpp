#include "devices/DevicesServices.h"

#include "devices/r720/R720Services.h"
#include "devices/units/DriverUnitClasses.h"
#include "devices/units260s/Unit260SServices.h"
#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
    RegisterR720UnitClasses(services);
    RegisterUnit260SClasses(services);
    // The units served by a driver library, and the driver binding.
    RegisterDriverUnitClasses(services);
}
