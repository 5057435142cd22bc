/*
 * Makes the mapping page, its table of unknown mappings, the mapping dialog and the row classes
 * available by name. RegisterN8MappingViews enters each class in a registry and also stores some
 * of them in the struct that N8ViewClasses returns, so the same class object can be reached either
 * way. The page's own class hands out a page that is already filled and already observing its
 * model.
 */
#include "views/n8/mappings/MappingViewClasses.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/FormView.h"
#include "views/n8/mappings/MappingForm.h"
#include "views/n8/mappings/MappingRows.h"
#include "views/n8/mappings/MappingsFrame.h"
#include "views/tables/RowClassRegistration.h"

namespace {

// The page made by its class is loaded and follows its container at once.
class TMappingsFrameClass : public TFrameViewClassOf<TFrame_ViewMappingsEdit>
{
public:
    QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const override
    {
        auto* frame = new TFrame_ViewMappingsEdit(parent, object);
        // Filled first and attached second, so the messages the page takes are about changes made
        // after its first load. The caller makes neither call itself.
        frame->LoadView();
        frame->AttachToModel();
        return frame;
    }
};

} // namespace

void RegisterN8MappingViews(TServiceScope& services)
{
    TN8ViewClasses& classes = N8ViewClasses();
    // RegisterN8ViewClasses puts the whole struct back when the scope ends.
    const auto* frame = &services.Make<TMappingsFrameClass>();
    services.Register(ViewClasses(), QStringLiteral("TFrame_ViewMappingsEdit"), static_cast<const TViewClass*>(frame));
    classes.MappingsFrame = frame;
    services.Register(
        ViewClasses(), QStringLiteral("TFrame_ViewInputMappingManage"),
        static_cast<const TViewClass*>(&services.Make<TFrameViewClassOf<TFrame_ViewInputMappingManage>>()));
    auto* form = &services.Make<TFormViewClassOf<TForm_ViewMapping>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewMapping"), static_cast<const TViewClass*>(form));
    classes.MappingForm = form;
    RegisterRowClass<TListViewMapping>(services, QStringLiteral("TListViewMapping"), &TN8ViewClasses::MappingRow);
    // Entered by name alone, without a member of N8ViewClasses: the mapping tables create their
    // data rows directly.
    RegisterRowClass<TListViewMappingData>(services, QStringLiteral("TListViewMappingData"));
    RegisterRowClass<TListViewInputMapping>(services, QStringLiteral("TListViewInputMapping"),
                                            &TN8ViewClasses::InputMappingRow);
    RegisterRowClass<TListViewInputMappingData>(services, QStringLiteral("TListViewInputMappingData"));
}
