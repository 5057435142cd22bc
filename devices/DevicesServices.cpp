#include "devices/DevicesServices.h"

#include "devices/ModelFactory.h"
#include "devices/units/DriverUnitClasses.h"
#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
    RegisterModelClasses(services);
    // The units served by a driver library take their rows over, and the
    // driver binding.
    RegisterDriverUnitClasses(services);
}
