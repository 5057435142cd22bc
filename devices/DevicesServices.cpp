/*
 * Sets up the device models and their driver binding at start-up, and keeps the Wirelane wait hook
 * in place until shutdown.
 */
#include "devices/DevicesServices.h"

#include "devices/ModelFactory.h"
#include "devices/dll/DllObject.h"
#include "devices/units/DriverBinding.h"
#include "foundation/services/Seam.h"

void RegisterDevicesServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("devices"));
    RegisterModelClasses(services);
    RegisterDriverBinding(services);
    InstallWirelaneWaitHook(true);
    services.AtEnd([] { InstallWirelaneWaitHook(false); });
}
