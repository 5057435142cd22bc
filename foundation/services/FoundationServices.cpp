/*
 * Opens the foundation's section in the service scope and installs nothing.
 */
#include "foundation/services/FoundationServices.h"

#include "foundation/services/Seam.h"

void RegisterFoundationServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("foundation"));
}
