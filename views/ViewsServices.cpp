/*
 * Connects the Qt dialogs and view classes to the seams and registries through which the rest of
 * the program reaches them. RegisterViewsServices makes host objects in the service scope and
 * installs them; a host builds its form when it is first asked for and then keeps it. The gateway
 * and socket hosts also publish themselves in file-level pointers, so TheImageLcnForm and
 * TheSocketForm return the same forms the seams use. RegisterViewClasses fills the lookup by name,
 * and RegisterN8ViewClasses also fills the N8ViewClasses table, which is put back when the scope
 * ends.
 */
#include "views/ViewsServices.h"

#include "foundation/objects/FieldDynamic.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "gateways/fieldbus/DebugSocketSettings.h"
#include "gateways/profibus/ProfibusMasterConfig.h"
#include "n8model/N8ViewClasses.h"
#include "views/QtHourglass.h"
#include "views/QtPrompt.h"
#include "views/commslog/TheSocketForm.h"
#include "views/dialogs/DestinationViewClasses.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/gateway/BlockSensitivityForm.h"
#include "views/gateway/ImageLcnForm.h"
#include "views/gateway/UserCfgAddForm.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/NetworkRadioForm.h"
#include "views/n8/NetworkSettingsFrame.h"
#include "views/n8/ThermocoupleEditForm.h"
#include "views/n8/UnitDetailsN8Frame.h"
#include "views/n8/UnitN8Frames.h"
#include "views/n8/UnitThermocoupleFrame.h"
#include "views/n8/blocks/SensitivityBlockViews.h"
#include "views/n8/blocks/UpdateFailureViews.h"
#include "views/n8/destinations/DestinationDialogClasses.h"
#include "views/n8/io/IOViewsRegistration.h"
#include "views/n8/mappings/MappingViewClasses.h"
#include "views/n8/ports/PortViewClasses.h"
#include "views/n8/registers/UnitIOSelectorForm.h"
#include "views/n8connect/UnitLoadForm.h"
#include "views/n8connect/UnitTelnetForm.h"
#include "views/profibus/ProfibusNetworkForm.h"
#include "views/tree/TreeViewItemObject.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace {

// The network editor, made when it is first shown and kept until the
// program ends.
class TProfibusEditorHost
{
public:
    // The editor belongs to the window that was active when it first opened
    // (the main window), which may be freed first: then it is made again.
    ~TProfibusEditorHost() { delete FForm.data(); }
    bool Show(TProfibusMstrConfig& config)
    {
        if (!FForm)
            FForm = new TTheProfiMstr_Form(QApplication::activeWindow());
        return FForm->ShowModalFor(config);
    }

private:
    // A QPointer turns null by itself when Qt frees the form with its parent window. Show relies
    // on this to know that a new form is needed, and the destructor to avoid deleting the form
    // twice.
    QPointer<TTheProfiMstr_Form> FForm;
};

// The gateway dialogs, made when first shown (the program creates its
// windows after the services are installed).
class TGatewayDialogHost;
// The host TheImageLcnForm goes through, not owned here: the host sets it when constructed and
// clears it when destroyed.
TGatewayDialogHost* GGatewayDialogs = nullptr;

// One host stands behind two seams: the choice of a register, and the gateway's entry and
// sensitivity dialogs.
class TGatewayDialogHost : public IRegisterSelectionDialog, public IGatewayDialogs
{
public:
    TGatewayDialogHost() { GGatewayDialogs = this; }
    ~TGatewayDialogHost() override
    {
        // The check matters when a second host was made in the meantime: if A is made, then B, and
        // A is destroyed, the pointer must go on naming B.
        if (GGatewayDialogs == this)
            GGatewayDialogs = nullptr;
    }
    bool Choose(IRegisterSelection& image, int start, int usageMode, int runLength, int& location, int& bit) override
    {
        return Location().Choose(image, start, usageMode, runLength, location, bit);
    }
    // Makes the register image form on the first call and attaches its callbacks then. Choose and
    // TheImageLcnForm both come through here, so they share one form and whatever state it holds.
    TImageLcn_Form& Location()
    {
        if (!FLocation) {
            FLocation = std::make_unique<TImageLcn_Form>();
            // This test runs once, when the form is made. An editor has to be installed before
            // that moment; if the seam is still empty, OnEditRegister stays unset for as long as
            // the form lives. The lambda may hold the bare form pointer because the form itself
            // keeps the callback.
            if (ImageRegisterEditorSeam().Get())
                FLocation->OnEditRegister = [form = FLocation.get()](quint16 value, int format,
                                                                     int location) -> std::optional<quint16> {
                    // The seam is read again at each edit, so a replaced editor takes effect at
                    // once. If it has been emptied since, the edit returns no value, the same as a
                    // cancelled one.
                    const TImageRegisterEditor& edit = ImageRegisterEditorSeam().Get();
                    return edit ? edit(form, value, format, location) : std::nullopt;
                };
            // Set without a test, unlike the editor above: the seam is looked up at each load, so
            // a handler installed after the form was made is still called.
            FLocation->OnConfigurationLoaded = [] {
                if (const TConfigurationLoaded& loaded = ConfigurationLoadedSeam().Get())
                    loaded();
            };
        }
        return *FLocation;
    }
    int ShowEntryEditor(TEntryEditor& editor) override { return Editor().ShowEntryEditor(editor); }
    int ShowSensitivityDialog(TSensitivityDialog& dialog) override
    {
        if (!FSensitivity)
            FSensitivity = std::make_unique<TTheBlockSensitivity_Form>();
        return FSensitivity->ShowSensitivityDialog(dialog);
    }

private:
    TUserCfgAdd_Form& Editor()
    {
        if (!FEditor)
            FEditor = std::make_unique<TUserCfgAdd_Form>();
        return *FEditor;
    }
    // Each form stays null until its first use and is freed with the host.
    std::unique_ptr<TImageLcn_Form> FLocation;
    std::unique_ptr<TUserCfgAdd_Form> FEditor;
    std::unique_ptr<TTheBlockSensitivity_Form> FSensitivity;
};

class TSocketFormHost;
// Points to the host, not to the form, whatever its name suggests. TheSocketForm can therefore be
// called before the form exists and have it made.
TSocketFormHost* GSocketForm = nullptr;

// The debug socket's settings dialog, made when first used.
class TSocketFormHost : public IDebugSocketSettings
{
public:
    TSocketFormHost() { GSocketForm = this; }
    ~TSocketFormHost() override
    {
        // As with the gateway host, a newer host's registration is left alone.
        if (GSocketForm == this)
            GSocketForm = nullptr;
    }
    void ShowIPAddress(quint32 address) override { Form().ShowIPAddress(address); }
    void ApplySocketSettings() override { Form().ApplySocketSettings(); }
    // Even this read makes the form when there is none yet, because the port is asked of the
    // dialog itself.
    quint16 GetDebugPort() const override { return Form().GetDebugPort(); }
    void SetDebugPort(quint16 port) override { Form().SetDebugPort(port); }

    // Const so that GetDebugPort can use it, which is why FForm is mutable. The form is a widget,
    // so the first call must come after the QApplication exists.
    TTheSocket_Form& Form() const
    {
        if (!FForm)
            FForm = std::make_unique<TTheSocket_Form>();
        return *FForm;
    }

private:
    // Made when first asked for.
    mutable std::unique_ptr<TTheSocket_Form> FForm;
};

// The class of a unit page: the page is loaded as soon as it is made.
template <class TFrame> class TLoadedFrameClassOf : public TFrameViewClassOf<TFrame>
{
public:
    // LoadView is called on the finished frame: a virtual call made from a base constructor would
    // not reach the subclass's version. The caller thus receives a page that is already filled.
    QWidget* CreateForObject(QWidget* parent, TObjectBasic* object) const override
    {
        auto* frame = new TFrame(parent, object);
        frame->LoadView();
        return frame;
    }
};

} // namespace

TSeam<TImageRegisterEditor>& ImageRegisterEditorSeam()
{
    // A static inside the function is constructed on the first call, so the seam can be used at
    // any point of start-up, whatever the order in which files are initialised.
    static TSeam<TImageRegisterEditor> seam;
    return seam;
}

TSeam<TConfigurationLoaded>& ConfigurationLoadedSeam()
{
    static TSeam<TConfigurationLoaded> seam;
    return seam;
}

TImageLcn_Form* TheImageLcnForm()
{
    // Asking for the form also makes it. The result is nullptr again once the host has been
    // destroyed.
    return GGatewayDialogs ? &GGatewayDialogs->Location() : nullptr;
}

TTheSocket_Form* TheSocketForm()
{
    return GSocketForm ? &GSocketForm->Form() : nullptr;
}

// Makes the hosts but none of their dialogs, so it can run before the program has any window. The
// services made here belong to the scope, and the installed pointers refer to them.
void RegisterViewsServices(TServiceScope& services)
{
    services.BeginSubsystem(QStringLiteral("views"));
    services.Install(PromptSeam(), &services.Make<TQtPrompt>());
    services.Install(HourglassSeam(), QtHourglassDisplay());
    auto& editor = services.Make<TProfibusEditorHost>();
    // The lambda holds a reference to the host, so the host must outlive the installed function.
    services.Install(ProfibusNetworkEditorSeam(),
                     TProfibusNetworkEditor([&editor](TProfibusMstrConfig& config) { return editor.Show(config); }));
    auto& gatewayDialogs = services.Make<TGatewayDialogHost>();
    // The two casts select different base parts of the same host, so both seams lead to one object
    // and its forms.
    services.Install(RegisterSelectionDialogSeam(), static_cast<IRegisterSelectionDialog*>(&gatewayDialogs));
    services.Install(GatewayDialogsSeam(), static_cast<IGatewayDialogs*>(&gatewayDialogs));
    services.Install(DebugSocketSettingsSeam(), static_cast<IDebugSocketSettings*>(&services.Make<TSocketFormHost>()));
    RegisterViewClasses(services);
}

void RegisterViewClasses(TServiceScope& services)
{
    // The registry holds TViewClass pointers, hence the cast to the base; the registered name is
    // what model objects look up.
    services.Register(ViewClasses(), StringFieldFrameClassName,
                      static_cast<const TViewClass*>(&services.Make<TFrameViewClassOf<TFrame_ViewFieldString>>()));
    RegisterTreeViewItemClasses(services);
    RegisterN8ViewClasses(services);
    RegisterUnitConnectionForms(services);
    RegisterN8TelnetForms(services);
}

void RegisterN8ViewClasses(TServiceScope& services)
{
    TN8ViewClasses& classes = N8ViewClasses();
    // The capture copies the whole table now, so this line has to stay ahead of the assignments
    // below. Placed after them, it would save the new pointers and put them back at the end,
    // though they refer to objects made for this scope.
    services.AtEnd([saved = classes] { N8ViewClasses() = saved; });
    // Registers a class under its name and hands back the same pointer with its full type, so that
    // one call can also fill a field of the table.
    auto frameClass = [&services](const QString& name, auto* made) {
        services.Register(ViewClasses(), name, static_cast<const TViewClass*>(made));
        return made;
    };
    classes.UnitN8Frame =
        frameClass(QStringLiteral("TFrame_ViewUnitN8"), &services.Make<TLoadedFrameClassOf<TFrame_ViewUnitN8>>());
    classes.UnitN8MFrame =
        frameClass(QStringLiteral("TFrame_ViewUnitN8M"), &services.Make<TLoadedFrameClassOf<TFrame_ViewUnitN8M>>());
    classes.UnitDetailsN8Frame = frameClass(QStringLiteral("TFrame_ViewUntDetailsN8"),
                                            &services.Make<TLoadedFrameClassOf<TFrame_ViewUntDetailsN8>>());
    classes.NetworkSettingsFrame = frameClass(QStringLiteral("TFrame_ViewNetworkSettings"),
                                              &services.Make<TLoadedFrameClassOf<TFrame_ViewNetworkSettings>>());
    auto* radioForm = &services.Make<TFormViewClassOf<TForm_ViewNetworkUnitRadio>>();
    // The form classes are entered twice as well: by name here and in the table below, with one
    // object behind both.
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewNetworkUnitRadio"),
                      static_cast<const TViewClass*>(radioForm));
    classes.RadioSettingsForm = radioForm;
    classes.ThermocoupleFrame = frameClass(QStringLiteral("TFrame_ViewUnitThermocouple"),
                                           &services.Make<TFrameViewClassOf<TFrame_ViewUnitThermocouple>>());
    auto* thermocoupleForm = &services.Make<TFormViewClassOf<TForm_ViewUnitThermocoupleEdit>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitThermocoupleEdit"),
                      static_cast<const TViewClass*>(thermocoupleForm));
    classes.ThermocoupleEditForm = thermocoupleForm;
    // The returned pointer is dropped: this frame class is entered by name and gets no field in
    // the table here. The same holds for the broadcast unit selector below.
    frameClass(QStringLiteral("TFrame_ViewFieldIntegerSpinEdit"),
               &services.Make<TFrameViewClassOf<TFrame_ViewFieldIntegerSpinEdit>>());
    services.Register(
        ViewClasses(), QStringLiteral("TForm_ViewUnitBroadcastUnitSelector"),
        static_cast<const TViewClass*>(&services.Make<TFormViewClassOf<TForm_ViewUnitBroadcastUnitSelector>>()));
    // The remaining groups add their own classes, using the same scope.
    RegisterN8IOViewClasses(services);
    RegisterN8PortViewClasses(services);
    RegisterDestinationViewClasses(services);
    RegisterN8DestinationDialogs(services);
    RegisterN8MappingViews(services);
    RegisterIOSelectorForm(services);
    RegisterSensitivityBlockViews(services);
    RegisterUpdateFailureViews(services);
}
