// The program's composition root: every service the program uses is
// installed here, at start-up, subsystem by subsystem in their order.
#pragma once

class TServiceScope;

// What the main window and its dialogs provide: nothing to install before
// the main window exists; the progress form installs itself in
// ProgressSeam when the main window first shows (TarvixStartup).
void RegisterAppServices(TServiceScope& services);

// The whole program's services: RegisterFoundationServices,
// RegisterProjectServices, RegisterLegacyServices, RegisterCommsServices,
// RegisterDevicesServices, RegisterGatewaysServices, RegisterViewsServices,
// RegisterAppServices, in this order. The scope keeps them until it ends;
// tests that need the program's own services call this with a scope of their
// own.
void RegisterProgramServices(TServiceScope& services);
