#include "app/AppServices.h"

#include "comms/CommsServices.h"
#include "devices/DevicesServices.h"
#include "foundation/services/FoundationServices.h"
#include "foundation/services/Seam.h"
#include "gateways/GatewaysServices.h"
#include "legacy/LegacyServices.h"
#include "project/ProjectServices.h"
#include "views/ViewsServices.h"

void RegisterAppServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("app"));
}

void RegisterProgramServices(TServiceScope& services)
{
    RegisterFoundationServices(services);
    RegisterProjectServices(services);
    RegisterLegacyServices(services);
    RegisterCommsServices(services);
    RegisterDevicesServices(services);
    RegisterGatewaysServices(services);
    RegisterViewsServices(services);
    RegisterAppServices(services);
}
