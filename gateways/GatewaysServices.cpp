#include "gateways/GatewaysServices.h"

#include "foundation/services/Seam.h"
#include "gateways/images/GatewayImagesServices.h"

void RegisterGatewaysServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("gateways"));
    RegisterGatewayImageClasses(services);
}
