/*
 * Fills a scope with the whole program's services, one subsystem after another.
 * RegisterProgramServices fixes the order; RegisterAppServices connects the devices' request for
 * an RBX window to its form, then hands on to the registrations of the main window, legacy, 720
 * and report forms.
 */
#include "app/AppServices.h"

#include "app/TarvixStartup.h"
#include "app/legacy/LegacyServiceForms.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/r720/R720Pages.h"
#include "app/rbx/FormRBXConfigure.h"
#include "app/reports/ReportGenerators.h"
#include "comms/CommsServices.h"
#include "devices/DevicesServices.h"
#include "devices/rbx/RBXWindow.h"
#include "foundation/services/FoundationServices.h"
#include "foundation/services/Seam.h"
#include "gateways/GatewaysServices.h"
#include "legacy/LegacyServices.h"
#include "n8model/N8ModelServices.h"
#include "project/ProjectServices.h"
#include "views/ViewsServices.h"

void RegisterAppServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("app"));
    // The 260S units open the RBX window for their module type.
    services.Install(RBXWindowSeam(), TRBXWindowOpener([](bool allModules, quint16 moduleType, int port) {
                         // Looked up at each call, since the form exists only from TarvixStartup
                         // to FreeStartupForms; outside that span the opener answers false.
                         TForm_RBXConfigure* form = TheRBXConfigure_Form();
                         return form && form->ShowForModule(allModules, moduleType, port);
                     }));
    RegisterMainFormServices(services);
    RegisterLegacyServiceForms(services);
    Register720RMTForms(services);
    RegisterReportServices(services);
}

void RegisterProgramServices(TServiceScope& services)
{
    RegisterFoundationServices(services);
    RegisterProjectServices(services);
    RegisterLegacyServices(services);
    RegisterCommsServices(services);
    RegisterDevicesServices(services);
    RegisterN8ModelServices(services);
    RegisterGatewaysServices(services);
    RegisterViewsServices(services);
    // Whatever fills ProjectHostSeam must run before this, as the main window's registration
    // copies that host and replaces one answer in it.
    RegisterAppServices(services);
}
