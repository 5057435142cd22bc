#include "views/ViewsServices.h"

#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "views/QtHourglass.h"
#include "views/QtPrompt.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/UserCfgAddForm.h"

#include <memory>

namespace {

// The gateway dialogs, made when first shown (the program creates its
// windows after the services are installed).
class TGatewayDialogHost;
TGatewayDialogHost* GGatewayDialogs = nullptr;

class TGatewayDialogHost : public IRegisterSelectionDialog, public IGatewayDialogs
{
public:
    TGatewayDialogHost() { GGatewayDialogs = this; }
    ~TGatewayDialogHost() override
    {
        if (GGatewayDialogs == this)
            GGatewayDialogs = nullptr;
    }
    bool Choose(IRegisterSelection& image, int start, int usageMode, int runLength, int& location, int& bit) override
    {
        return Location().Choose(image, start, usageMode, runLength, location, bit);
    }
    TImageLcn_Form& Location()
    {
        if (!FLocation)
            FLocation = std::make_unique<TImageLcn_Form>();
        return *FLocation;
    }
    int ShowEntryEditor(TEntryEditor& editor) override { return Editor().ShowEntryEditor(editor); }
    int ShowSensitivityDialog(TSensitivityDialog& dialog) override { return Editor().ShowSensitivityDialog(dialog); }

private:
    TUserCfgAdd_Form& Editor()
    {
        if (!FEditor)
            FEditor = std::make_unique<TUserCfgAdd_Form>();
        return *FEditor;
    }
    std::unique_ptr<TImageLcn_Form> FLocation;
    std::unique_ptr<TUserCfgAdd_Form> FEditor;
};

} // namespace

TImageLcn_Form* TheImageLcnForm()
{
    return GGatewayDialogs ? &GGatewayDialogs->Location() : nullptr;
}

void RegisterViewsServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("views"));
    services.Install(PromptSeam(), &services.Make<TQtPrompt>());
    services.Install(HourglassSeam(), QtHourglassDisplay());
    auto& gatewayDialogs = services.Make<TGatewayDialogHost>();
    services.Install(RegisterSelectionDialogSeam(), static_cast<IRegisterSelectionDialog*>(&gatewayDialogs));
    services.Install(GatewayDialogsSeam(), static_cast<IGatewayDialogs*>(&gatewayDialogs));
}
