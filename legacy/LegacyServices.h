// The legacy subsystem's part of the program's start-up.
#pragma once

class TServiceScope;

// Registers the wrappers of the legacy I/O tables (sensitiv, PulsedIn,
// Setpoint, Dio, Pulsedou) with the project.
void RegisterLegacyServices(TServiceScope& services);
