#include "views/n8/destinations/DestinationDialogClasses.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"

void RegisterN8DestinationDialogs(TServiceScope&)
{
    // RegisterN8ViewClasses puts the whole struct back when the scope ends.
    N8ViewClasses().SelectDestinationDevices = &SelectDestinationDevicesDialog;
}
