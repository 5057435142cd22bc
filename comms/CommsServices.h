// The communications subsystem's part of the program's start-up.
#pragma once

class TServiceScope;

// Installs the serial module links (ModuleLinkSeam) and the serial port
// library's list of present ports (ComPortQuerySeam).
void RegisterCommsServices(TServiceScope& services);
