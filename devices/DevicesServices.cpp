#include "devices/DevicesServices.h"

#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
}
