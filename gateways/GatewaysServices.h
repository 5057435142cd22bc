// The gateway subsystem's part of the program's start-up.
#pragma once

class TServiceScope;

// Registers the gateway configuration image classes by protocol type and the
// block mappings image with the 240C register image.
void RegisterGatewaysServices(TServiceScope& services);
