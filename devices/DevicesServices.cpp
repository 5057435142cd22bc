#include "devices/DevicesServices.h"

#include "devices/ModelFactory.h"
#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
    RegisterModelClasses(services);
}
