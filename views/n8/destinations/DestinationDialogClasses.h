// Registration of the N8 destination dialogs.
#pragma once

class TServiceScope;

// N8ViewClasses().SelectDestinationDevices and the mapping linker
// ("TForm_ViewInputMappingLinker", N8ViewClasses().InputMappingLinkerForm).
void RegisterN8DestinationDialogs(TServiceScope& services);
