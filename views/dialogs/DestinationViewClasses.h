// Registration of the destination rows and the unit list's destination
// frame.
#pragma once

class TServiceScope;

// "TListViewUnit", "TListViewNetworkDevice" (also the N8 model's network
// device row) and "TFrame_ViewUnitDestinationList" in ViewClasses().
void RegisterDestinationViewClasses(TServiceScope& services);
