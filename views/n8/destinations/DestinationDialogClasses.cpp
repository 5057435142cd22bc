/*
 * Fills two slots of the N8 view classes through which the destination dialogs are reached: one
 * takes a plain function, the other a form class object that is also registered by name with the
 * general view classes.
 */
#include "views/n8/destinations/DestinationDialogClasses.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/FormView.h"
#include "views/n8/destinations/IPDeviceSelectionForm.h"
#include "views/n8/destinations/InputMappingLinkerForm.h"

void RegisterN8DestinationDialogs(TServiceScope& services)
{
    // RegisterN8ViewClasses puts the whole struct back when the scope ends.
    N8ViewClasses().SelectDestinationDevices = &SelectDestinationDevicesDialog;
    auto* linker = &services.Make<TFormViewClassOf<TForm_ViewInputMappingLinker>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewInputMappingLinker"),
                      static_cast<const TViewClass*>(linker));
    N8ViewClasses().InputMappingLinkerForm = linker;
}
