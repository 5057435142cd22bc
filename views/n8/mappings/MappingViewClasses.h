// Registration of the mapping page, its rows and the mapping dialog.
#pragma once

class TServiceScope;

// "TFrame_ViewMappingsEdit" (N8ViewClasses().MappingsFrame),
// "TFrame_ViewInputMappingManage", "TForm_ViewMapping" (MappingForm), the
// rows "TListViewMapping" (MappingRow), "TListViewMappingData",
// "TListViewInputMapping" (InputMappingRow) and "TListViewInputMappingData".
void RegisterN8MappingViews(TServiceScope& services);
