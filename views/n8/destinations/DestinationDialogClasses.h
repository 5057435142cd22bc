// Registration of the N8 destination dialogs.
#pragma once

class TServiceScope;

// N8ViewClasses().SelectDestinationDevices.
void RegisterN8DestinationDialogs(TServiceScope& services);
