/*
 * Makes the GSD library host in the scope, from the program's and the user's folder, and installs
 * it.
 */
#include "gateways/GatewaysServices.h"

#include "foundation/services/Seam.h"
#include "gateways/profibus/GSDLibrary.h"

void RegisterGatewaysServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("gateways"));
    services.Install(GSDLibrarySeam(), &services.Make<TGSDLibraryHost>(ProgramGSDFolder(), UserGSDFolder()));
}
