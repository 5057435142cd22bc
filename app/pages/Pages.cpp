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
    host.RegisterPage({Blank}, [](TMainWindowContext& context) { return new TBlankPage(context); });
    host.RegisterPage({Project}, [](TMainWindowContext& context) { return new TProjectPage(context); });
    // Frames: the navigator's, the serial units frame (2, 3) and the 720R-MT
    // mappings and tables frames (19, 24).
    host.RegisterPage({HostSerialUnits, UnassociatedSerialUnits, Mappings720RMT, Tables720RMT},
                      [](TMainWindowContext& context) { return new TGeneralPage(context); });
    // The units page; its buttons' commands are the unit commands'.
    host.RegisterPage({Units}, [](TMainWindowContext& context) { return new TUnitsPage(context); });
    // Configuration images and the gateway's fieldbus or Ethernet image.
    host.RegisterPage({GatewaySensitivity, ImageMappings},
                      [](TMainWindowContext& context) { return new TConfigImagePage(context); });
    host.RegisterPage({GatewayConfiguration},
                      [](TMainWindowContext& context) { return new TGatewayConfigPage(context); });
    // One line per page below (the unit, debounce and unit details pages of
    // kinds 4, 5 and 22 among them); kinds not listed show the blank page.
    host.RegisterPage({Unit}, [](TMainWindowContext& context) { return new TUnitPage(context); });
    host.RegisterPage({Debounce}, [](TMainWindowContext& context) { return new TDebouncePage(context); });
    host.RegisterPage({UnitDetails}, [](TMainWindowContext& context) { return new TUnitDetailsPage(context); });
    // The legacy per-I/O pages and the mapping pages.
    host.RegisterPage({UpdateTimes}, [](TMainWindowContext& context) { return new TUpdateTimesPage(context); });
    host.RegisterPage({ResetTimes}, [](TMainWindowContext& context) { return new TResetTimesPage(context); });
    host.RegisterPage({Sensitivities}, [](TMainWindowContext& context) { return new TSensitivitiesPage(context); });
    host.RegisterPage({SetPoints}, [](TMainWindowContext& context) { return new TSetpointsPage(context); });
    host.RegisterPage({PulsedInputs}, [](TMainWindowContext& context) { return new TPulsedInputsPage(context); });
    host.RegisterPage({PulsedOutputs}, [](TMainWindowContext& context) { return new TPulsedOutputsPage(context); });
    host.RegisterPage({Mappings}, [](TMainWindowContext& context) { return new TMappingsPage(context); });
    host.RegisterPage({LinkMappings}, [](TMainWindowContext& context) { return new TLinkMappingsPage(context); });
}
