#include "devices/DevicesServices.h"

#include "devices/ModelFactory.h"
#include "devices/units/DriverBinding.h"
#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
    RegisterModelClasses(services);
    RegisterDriverBinding(services);
}
