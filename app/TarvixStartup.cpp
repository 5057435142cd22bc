#include "app/TarvixStartup.h"

#include "app/ProgressForm.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/EditValuesForm.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitIOMultiSelectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/legacy/LegacyForms.h"
#include "app/legacy/LegacyMappingDialogs.h"
#include "app/legacy/LegacyServiceForms.h"
#include "app/mainwindow/GatewayTools.h"
#include "app/rbx/FormRBXConfigure.h"
#include "views/commslog/TheCommsForm.h"
#include "views/commslog/TheFilterCommsForm.h"
#include "views/commslog/TheLoopbackForm.h"
#include "views/frames/FormBubbleHint.h"

#include <memory>

namespace {

struct TStartupForms
{
    bool Created = false;
    std::unique_ptr<TForm_BubbleHint> BubbleHint;
    std::unique_ptr<TForm_RBXConfigure> RBXConfigure;
    std::unique_ptr<TTheProgress_Form> Progress;
    std::unique_ptr<TNewProject_Form> NewProject;
    std::unique_ptr<TTheUnitType_Form> UnitType;
    std::unique_ptr<TTheUnitDetails_Form> UnitDetails;
    std::unique_ptr<TPasswordForm> Password;
    std::unique_ptr<TForm_EditValues> EditValues;
    std::unique_ptr<TForm_UnitIOMultiSelect> UnitIOMultiSelect;
    std::unique_ptr<TForm_UnitsList> UnitsList;
    std::unique_ptr<TTheComms_Form> Comms;
    std::unique_ptr<TTheLoopback_Form> Loopback;
    std::unique_ptr<TTheFilterComms_Form> FilterComms;
    std::unique_ptr<TAboutBox> About;
    // The display the progress form replaced.
    TProgress* PreviousProgress = nullptr;
    // The balloon installed before this one.
    TForm_BubbleHint* PreviousBubbleHint = nullptr;
};

TStartupForms& Forms()
{
    static TStartupForms forms;
    return forms;
}

} // namespace

void TarvixStartup()
{
    TStartupForms& forms = Forms();
    if (forms.Created)
        return;
    forms.Created = true;
    // The legacy dialogs and the 720R-MT forms are created here, in this order,
    // as their units are added: the serial expansion module tool and its pulsed
    // output form, the about box, the per-I/O setting dialogs, the compile and
    // mapping dialogs, the project table module, the address picker, the poll
    // and comms-fail mapping dialogs, the project location, unit type, unit
    // details and read-inputs dialogs, the image, linker, radio and analogue
    // dialogs, the password, socket and comms windows, then the progress form,
    // then the block sensitivity, wizard, loopback, fieldbus master, comms
    // filter, 720R-MT, unit detail, report viewer, value and unit list forms.
    forms.BubbleHint = std::make_unique<TForm_BubbleHint>();
    forms.PreviousBubbleHint = BubbleHintSeam().Install(forms.BubbleHint.get());
    forms.RBXConfigure = std::make_unique<TForm_RBXConfigure>();
    if (!forms.Comms) {
        forms.Comms = std::make_unique<TTheComms_Form>();
        InstallCommsLogDialogs(*forms.Comms);
    }
    forms.Progress = std::make_unique<TTheProgress_Form>();
    forms.PreviousProgress = ProgressSeam().Install(forms.Progress.get());
}

void FreeStartupForms()
{
    TStartupForms& forms = Forms();
    if (forms.Progress && ProgressSeam().Get() == forms.Progress.get())
        ProgressSeam().Install(forms.PreviousProgress);
    forms.PreviousProgress = nullptr;
    forms.Progress.reset();
    forms.RBXConfigure.reset();
    forms.NewProject.reset();
    forms.UnitType.reset();
    forms.UnitDetails.reset();
    forms.Password.reset();
    forms.EditValues.reset();
    forms.UnitIOMultiSelect.reset();
    forms.UnitsList.reset();
    forms.Comms.reset();
    FreeLegacyServiceForms();
    FreeLegacyMappingDialogs();
    FreeLegacyForms();
    forms.Loopback.reset();
    forms.FilterComms.reset();
    forms.About.reset();
    if (forms.BubbleHint && BubbleHintSeam().Get() == forms.BubbleHint.get())
        BubbleHintSeam().Install(forms.PreviousBubbleHint);
    forms.PreviousBubbleHint = nullptr;
    forms.BubbleHint.reset();
    forms.Created = false;
}

TForm_RBXConfigure* TheRBXConfigure_Form()
{
    return Forms().RBXConfigure.get();
}

TTheProgress_Form* TheProgress_Form()
{
    return Forms().Progress.get();
}

namespace {

template <class T> T* MadeOnFirstUse(std::unique_ptr<T>& form)
{
    if (!form)
        form = std::make_unique<T>();
    return form.get();
}

} // namespace

TNewProject_Form* TheNewProject_Form()
{
    return MadeOnFirstUse(Forms().NewProject);
}

TTheUnitType_Form* TheUnitType_Form()
{
    return MadeOnFirstUse(Forms().UnitType);
}

TTheUnitDetails_Form* TheUnitDetails_Form()
{
    return MadeOnFirstUse(Forms().UnitDetails);
}

TPasswordForm* ThePasswordForm()
{
    return MadeOnFirstUse(Forms().Password);
}

TForm_EditValues* TheEditValues_Form()
{
    return MadeOnFirstUse(Forms().EditValues);
}

TForm_UnitIOMultiSelect* TheUnitIOMultiSelect_Form()
{
    return MadeOnFirstUse(Forms().UnitIOMultiSelect);
}

TForm_UnitsList* TheUnitsList_Form()
{
    return MadeOnFirstUse(Forms().UnitsList);
}

TTheComms_Form* TheComms_Form()
{
    if (!Forms().Comms) {
        Forms().Comms = std::make_unique<TTheComms_Form>();
        InstallCommsLogDialogs(*Forms().Comms);
    }
    return Forms().Comms.get();
}

TTheLoopback_Form* TheLoopback_Form()
{
    return MadeOnFirstUse(Forms().Loopback);
}

TTheFilterComms_Form* TheFilterComms_Form()
{
    return MadeOnFirstUse(Forms().FilterComms);
}

TAboutBox* TheAboutBox()
{
    return MadeOnFirstUse(Forms().About);
}

TTheComms_Form* ExistingComms_Form()
{
    return Forms().Comms.get();
}

TForm_BubbleHint* Form_BubbleHint()
{
    return Forms().BubbleHint.get();
}
