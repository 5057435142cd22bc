/*
 * Binds two row classes and the destination list frame to string names in the scope it is given,
 * so a table or frame can be chosen by name; the network device row is also registered under
 * NetworkDeviceRow.
 */
#include "views/dialogs/DestinationViewClasses.h"

#include "foundation/services/Seam.h"
#include "views/dialogs/DestinationRows.h"
#include "views/dialogs/FrameViewUnitDestinationList.h"
#include "views/frames/FrameView.h"
#include "views/tables/RowClassRegistration.h"

void RegisterDestinationViewClasses(TServiceScope& services)
{
    RegisterRowClass<TListViewUnit>(services, QStringLiteral("TListViewUnit"));
    RegisterRowClass<TListViewNetworkDevice>(services, QStringLiteral("TListViewNetworkDevice"),
                                             &TN8ViewClasses::NetworkDeviceRow);
    services.Register(
        ViewClasses(), QStringLiteral("TFrame_ViewUnitDestinationList"),
        static_cast<const TViewClass*>(&services.Make<TFrameViewClassOf<TFrame_ViewUnitDestinationList>>()));
}
