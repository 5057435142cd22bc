#include "app/pages/Pages.h"

#include "app/pages/BlankPage.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/DebouncePage.h"
#include "app/pages/GatewayConfigPage.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/LegacyIOPages.h"
#include "app/pages/MappingsPage.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitDetailsPage.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsPage.h"

void RegisterMainWindowPages(TPageHost& host)
{
    using namespace NodeKinds;
    host.RegisterPage({Blank}, [](TPageHost& host) { return new TBlankPage(host); });
    host.RegisterPage({Project}, [](TPageHost& host) { return new TProjectPage(host); });
    // Frames: the navigator's, the serial units frame (2, 3) and the 720R-MT
    // mappings and tables frames (19, 24).
    host.RegisterPage({HostSerialUnits, UnassociatedSerialUnits, Mappings720RMT, Tables720RMT},
                      [](TPageHost& host) { return new TGeneralPage(host); });
    // The units page; its buttons' commands are the unit commands'.
    host.RegisterPage({Units}, [](TPageHost& host) { return new TUnitsPage(host); });
    // Configuration images and the gateway's fieldbus or Ethernet image.
    host.RegisterPage({GatewaySensitivity, ImageMappings}, [](TPageHost& host) { return new TConfigImagePage(host); });
    host.RegisterPage({GatewayConfiguration}, [](TPageHost& host) { return new TGatewayConfigPage(host); });
    // One line per page below (the unit, debounce and unit details pages of
    // kinds 4, 5 and 22 among them); kinds not listed show the blank page.
    host.RegisterPage({Unit}, [](TPageHost& host) { return new TUnitPage(host); });
    host.RegisterPage({Debounce}, [](TPageHost& host) { return new TDebouncePage(host); });
    host.RegisterPage({UnitDetails}, [](TPageHost& host) { return new TUnitDetailsPage(host); });
    // The legacy per-I/O pages and the mapping pages.
    host.RegisterPage({UpdateTimes}, [](TPageHost& host) { return new TUpdateTimesPage(host); });
    host.RegisterPage({ResetTimes}, [](TPageHost& host) { return new TResetTimesPage(host); });
    host.RegisterPage({Sensitivities}, [](TPageHost& host) { return new TSensitivitiesPage(host); });
    host.RegisterPage({SetPoints}, [](TPageHost& host) { return new TSetpointsPage(host); });
    host.RegisterPage({PulsedInputs}, [](TPageHost& host) { return new TPulsedInputsPage(host); });
    host.RegisterPage({PulsedOutputs}, [](TPageHost& host) { return new TPulsedOutputsPage(host); });
    host.RegisterPage({Mappings}, [](TPageHost& host) { return new TMappingsPage(host); });
    host.RegisterPage({LinkMappings}, [](TPageHost& host) { return new TLinkMappingsPage(host); });
}
