// The gateway image classes a 240C register image makes for its unit.
#pragma once

class TServiceScope;

// Registers the gateway configuration image of every protocol type (any
// other type gets the repeater image) and the block mappings image.
void RegisterGatewayImageClasses(TServiceScope& services);
