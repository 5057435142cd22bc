#include "devices/DevicesServices.h"

#include "devices/r720/R720Services.h"
#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
    RegisterR720UnitClasses(services);
}
