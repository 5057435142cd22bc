/*
 * Begins the "project" subsystem on the caller's scope and installs no seam.
 */
#include "project/ProjectServices.h"

#include "foundation/services/Seam.h"

void RegisterProjectServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("project"));
}
