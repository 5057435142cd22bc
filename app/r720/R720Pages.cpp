/*
 * Connects the 720R-MT's dialogs and pages to the rest of the program. Register720RMTForms puts a
 * dialog holder into a service scope and installs the hooks through which device code opens the
 * mapping and rotary dialogs. Install720RMTFrames gives a general page the handlers that build a
 * frame on first visit, load the unit above the chosen node and release it later. The two halves
 * meet in The720RMTMapping_Form, which the mappings table calls for its dialog, so registration
 * has to come before New or Edit can get one.
 */
#include "app/r720/R720Pages.h"

#include "app/pages/GeneralPage.h"
#include "app/pages/NodeKinds.h"
#include "app/r720/Frame720RMTTables.h"
#include "app/r720/Mapping720RMTForm.h"
#include "app/r720/RotarySetPoint720RMT.h"
#include "app/shell/MainWindow.h"
#include "app/shell/UnitsToReprogram.h"
#include "devices/r720/R720Forms.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/services/Seam.h"
#include "project/folder/ProjectObject.h"
#include "views/tree/ProjectTreeModel.h"

#include <QScrollArea>

#include <memory>
#include <vector>

namespace {

// The two dialogs, made on first use.
class T720RMTForms
{
public:
    T720RMTForms() { Live().push_back(this); }
    // Erasing by value lets holders go in any order: with A then B registered, Current gives B,
    // and A again once B is gone; if A goes first, B stays current.
    ~T720RMTForms() { std::erase(Live(), this); }
    T720RMTForms(const T720RMTForms&) = delete;
    T720RMTForms& operator=(const T720RMTForms&) = delete;

    // The dialogs of the latest services' scope still alive.
    static T720RMTForms* Current() { return Live().empty() ? nullptr : Live().back(); }

    TForm_720RMTMapping* Mapping()
    {
        if (!FMapping) {
            FMapping = std::make_unique<TForm_720RMTMapping>();
            // The settings are read from the main window at each call, so a change reaches a
            // dialog already made. With no main window both count as on.
            FMapping->RepeaterSupport = [] {
                IMainWindow* window = TheMainWindow();
                return !window || window->RepeaterSupport();
            };
            FMapping->Version1ProtocolSupport = [] {
                IMainWindow* window = TheMainWindow();
                return !window || window->Version1ProtocolSupport();
            };
        }
        return FMapping.get();
    }
    TForm_720RMTRotarySetPoint* Rotary()
    {
        if (!FRotary)
            FRotary = std::make_unique<TForm_720RMTRotarySetPoint>();
        return FRotary.get();
    }

private:
    // The list is a function static, so it exists before the first holder registers itself,
    // whatever the start-up order.
    static std::vector<T720RMTForms*>& Live()
    {
        static std::vector<T720RMTForms*> live;
        return live;
    }

    std::unique_ptr<TForm_720RMTMapping> FMapping;
    std::unique_ptr<TForm_720RMTRotarySetPoint> FRotary;
};

// The image's dialog: the form, made when first shown.
class TMappingDialog : public I720RMTMappingDialog
{
public:
    explicit TMappingDialog(T720RMTForms& forms) : FForms(forms) {}
    bool Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm& form)>& validate) override
    {
        // The form is built here and not at registration, so installing the hook creates no
        // widget.
        return FForms.Mapping()->Run(form, validate);
    }

private:
    T720RMTForms& FForms;
};

// Finds the page's frame by type among the scroll box's direct children. Nullptr means it has not
// been made yet, which the handlers take as the cue to create it.
template <class TFrame> TFrame* FrameOf(TGeneralPage& page)
{
    return page.ScrollBox()->findChild<TFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

TUnit* ParentUnitOf(TTreeNode* node)
{
    return node ? UnitOfNode(node->GetParent()) : nullptr;
}

void PageNotApplied(TGeneralPage& page)
{
    page.Host().PageApplied = false;
}

} // namespace

void Register720RMTForms(TServiceScope& services)
{
    auto& forms = services.Make<T720RMTForms>();
    services.Install(MappingDialog720RMTSeam(),
                     static_cast<I720RMTMappingDialog*>(&services.Make<TMappingDialog>(forms)));
    // The current set of forms is copied, one entry replaced and the set installed again, so the
    // other entries keep their values.
    T720RMForms r720 = R720FormsSeam().Get();
    r720.EditRotaryTables = [&forms](TUnit720RMT& unit, bool analogue) {
        TForm_720RMTRotarySetPoint* form = forms.Rotary();
        form->LoadTable(&unit, analogue);
        return form->ShowModal();
    };
    services.Install(R720FormsSeam(), r720);
}

TForm_720RMTMapping* The720RMTMapping_Form()
{
    T720RMTForms* forms = T720RMTForms::Current();
    return forms ? forms->Mapping() : nullptr;
}

TForm_720RMTRotarySetPoint* The720RMTRotarySetPoint_Form()
{
    T720RMTForms* forms = T720RMTForms::Current();
    return forms ? forms->Rotary() : nullptr;
}

TFrame_720RMTTables* Tables720RMTFrame(TGeneralPage& page)
{
    return FrameOf<TFrame_720RMTTables>(page);
}

TFrame_720RMTMappingsTable* Mappings720RMTFrame(TGeneralPage& page)
{
    return FrameOf<TFrame_720RMTMappingsTable>(page);
}

void Install720RMTFrames(TGeneralPage& page, std::function<bool()> repeaterSupport)
{
    page.SetKindHandler(NodeKinds::Tables720RMT, [](TGeneralPage& general, TTreeNode* node) {
        TFrame_720RMTTables* frame = Tables720RMTFrame(general);
        if (!frame) {
            // The scroll box is the parent and so deletes the frame; the handlers look it up again
            // instead of storing it.
            frame = new TFrame_720RMTTables(general.ScrollBox());
            frame->hide();
            frame->OnTablesChanged = [&general](TFrame_720RMTTables&) { PageNotApplied(general); };
            general.Window().SetFinishTablesEditing([frame] {
                if (frame->IsEditing())
                    frame->FinishEditing();
            });
        }
        frame->LoadUnit(ParentUnitOf(node));
        general.ShowGeneralFrame(frame);
    });
    // The frames let go of their unit before the project's units go.
    page.AddReleaseHandler([&page] {
        // Looking the frames up here skips a page that was never visited.
        if (TFrame_720RMTTables* frame = Tables720RMTFrame(page))
            frame->LoadUnit(nullptr);
        if (TFrame_720RMTMappingsTable* frame = Mappings720RMTFrame(page))
            frame->LoadUnit(nullptr);
    });
    // Leaving the tables: the unit's image is written.
    page.SetKindLeaveHandler(NodeKinds::Tables720RMT, [&page] {
        TFrame_720RMTTables* frame = Tables720RMTFrame(page);
        TUnit720RMT* unit = frame ? frame->Unit() : nullptr;
        // Without a frame, a unit or a block-map image there is nothing to write, and the
        // project's backup state stays as it was.
        if (!unit || !unit->GetBlockMaps())
            return;
        // The image is marked modified on every leave, even when no table was edited.
        unit->GetBlockMaps()->SetModified(true);
        unit->GetBlockMaps()->SaveToFile();
        if (TProject* project = page.Window().Project())
            project->SetBackedUp(false);
    });
    page.SetKindHandler(NodeKinds::Mappings720RMT, [repeaterSupport](TGeneralPage& general, TTreeNode* node) {
        TFrame_720RMTMappingsTable* frame = Mappings720RMTFrame(general);
        if (!frame) {
            frame = new TFrame_720RMTMappingsTable(general.ScrollBox());
            frame->hide();
            // Asked once, when the frame is made; an empty function keeps the repeater columns.
            if (repeaterSupport && !repeaterSupport())
                frame->RemoveRepeaterColumns();
            // The dialog is looked up at each use, so the frame keeps no pointer to one that may
            // go with its scope.
            frame->MappingForm = [] { return The720RMTMapping_Form(); };
            // Leaving the table is leaving a mappings page: the units a
            // mapping change left to program are named.
            frame->OnExit = [] { ShowReprogramWarning(); };
            frame->OnMappingsChanged = [&general] {
                if (TProject* project = general.Window().Project())
                    project->SetBackedUp(false);
            };
        }
        general.ShowGeneralFrame(frame);
        frame->LoadUnit(ParentUnitOf(node));
    });
}
