/*
 * Makes the N8 I/O views known in two ways: by class name in ViewClasses() and through typed slots
 * in N8ViewClasses(). The two helper templates make a class object through the service scope,
 * register it under its name, put it in its slot and book the return of the slot's earlier value
 * for the end of the scope. RegisterN8IOViewClasses applies them, along with RegisterRowClass, to
 * the pages, rows and dialogs.
 */
#include "views/n8/io/IOViewsRegistration.h"

#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/n8/io/IOEditForm.h"
#include "views/n8/io/IOListRows.h"
#include "views/n8/io/IOPages.h"
#include "views/n8/io/RBXDescriptionViews.h"
#include "views/tables/RowClassRegistration.h"

namespace {

using TFrameSlot = const TFrameViewClass* TN8ViewClasses::*;
using TFormSlot = const TFormViewClass* TN8ViewClasses::*;

// The slot is a pointer to a member of TN8ViewClasses, so one template serves all the page slots.
template <class TFrame> void RegisterFrame(TServiceScope& services, const char* className, TFrameSlot slot)
{
    const TFrameViewClass* frameClass = &services.Make<TFrameViewClassOf<TFrame>>();
    services.Register(ViewClasses(), QString::fromLatin1(className), static_cast<const TViewClass*>(frameClass));
    // With a null slot the class can be found by name alone, and there is nothing to put back.
    if (!slot)
        return;
    // Read before the slot is overwritten and copied into the lambda. If the slot held A and this
    // call stores B, A is back once the scope has ended, so the slot does not keep pointing at a
    // class object made for that scope.
    const TFrameViewClass* previous = N8ViewClasses().*slot;
    N8ViewClasses().*slot = frameClass;
    services.AtEnd([slot, previous] { N8ViewClasses().*slot = previous; });
}

// Works like RegisterFrame but has no test for a null slot, so callers must pass a real one.
template <class TForm> void RegisterForm(TServiceScope& services, const char* className, TFormSlot slot)
{
    const TFormViewClass* formClass = &services.Make<TFormViewClassOf<TForm>>();
    services.Register(ViewClasses(), QString::fromLatin1(className), static_cast<const TViewClass*>(formClass));
    const TFormViewClass* previous = N8ViewClasses().*slot;
    N8ViewClasses().*slot = formClass;
    services.AtEnd([slot, previous] { N8ViewClasses().*slot = previous; });
}

} // namespace

void RegisterN8IOViewClasses(TServiceScope& services)
{
    using C = TN8ViewClasses;
    RegisterForm<TForm_ViewIOEdit>(services, "TForm_ViewIOEdit", &C::IOEditForm);
    // The heading rows get no slot: the pages name these types directly when they build a heading.
    // The matching Data classes, which are the point rows, are registered with one.
    RegisterRowClass<TListViewDigitalInput>(services, QStringLiteral("TListViewDigitalInput"));
    RegisterRowClass<TListViewDigitalInputData>(services, QStringLiteral("TListViewDigitalInputData"),
                                                &C::DigitalInputRow);
    RegisterRowClass<TListViewDigitalOutput>(services, QStringLiteral("TListViewDigitalOutput"));
    RegisterRowClass<TListViewDigitalOutputData>(services, QStringLiteral("TListViewDigitalOutputData"),
                                                 &C::DigitalOutputRow);
    RegisterRowClass<TListViewPulsedOutput>(services, QStringLiteral("TListViewPulsedOutput"));
    RegisterRowClass<TListViewPulsedOutputData>(services, QStringLiteral("TListViewPulsedOutputData"),
                                                &C::PulsedOutputRow);
    RegisterRowClass<TListViewAnalogueInput>(services, QStringLiteral("TListViewAnalogueInput"));
    RegisterRowClass<TListViewAnalogueInputData>(services, QStringLiteral("TListViewAnalogueInputData"),
                                                 &C::AnalogueInputRow);
    RegisterRowClass<TListViewAnalogueOutput>(services, QStringLiteral("TListViewAnalogueOutput"));
    RegisterRowClass<TListViewAnalogueOutputData>(services, QStringLiteral("TListViewAnalogueOutputData"),
                                                  &C::AnalogueOutputRow);
    RegisterFrame<TFrame_ViewIOsN8>(services, "TFrame_ViewIOsN8", &C::IOsFrame);
    RegisterFrame<TFrame_ViewDigitalInputs>(services, "TFrame_ViewDigitalInputs", &C::DigitalInputsFrame);
    RegisterFrame<TFrame_ViewDigitalOutputs>(services, "TFrame_ViewDigitalOutputs", &C::DigitalOutputsFrame);
    RegisterFrame<TFrame_ViewPulsedOutputs>(services, "TFrame_ViewPulsedOutputs", &C::PulsedOutputsFrame);
    RegisterFrame<TFrame_ViewAnalogueInputs>(services, "TFrame_ViewAnalogueInputs", &C::AnalogueInputsFrame);
    RegisterFrame<TFrame_ViewAnalogueOutputs>(services, "TFrame_ViewAnalogueOutputs", &C::AnalogueOutputsFrame);

    RegisterForm<TForm_ViewRBXDecriptionEdit>(services, "TForm_ViewRBXDecriptionEdit", &C::RBXDescriptionForm);
    RegisterRowClass<TListViewRBXDescriptionHeading>(services, QStringLiteral("TListViewRBXDescriptionHeading"),
                                                     &C::RBXDescriptionHeadingRow);
    RegisterRowClass<TListViewRBXDescription>(services, QStringLiteral("TListViewRBXDescription"),
                                              &C::RBXDescriptionRow);
    RegisterFrame<TFrame_ViewRBXDescriptionManager>(services, "TFrame_ViewRBXDescriptionManager",
                                                    &C::RBXDescriptionsFrame);
    // No slot here: the manager page constructs this list frame itself.
    RegisterFrame<TFrame_ViewRBXDescriptionList>(services, "TFrame_ViewRBXDescriptionList", nullptr);
}
