#include "app/mainwindow/MainFormServices.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/PasswordForm.h"
#include "app/dialogs/UnitDetailsForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "devices/units/TextDetail.h"
#include "devices/units/UnitAddressLabels.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "foundation/text/VersionInfo.h"
#include "gateways/fieldbus/DebugSocketSettings.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitHooks.h"
#include "project/units/UnitObject.h"

#include <QLabel>
#include <QPointer>
#include <QScopeGuard>

namespace {

// The unit page's labels of whichever main window exists.
class TMainFormAddressLabels : public IUnitAddressLabels
{
public:
    void ShowUnitAddress(const QString& address) override
    {
        if (TTheMainForm* form = TheMainForm())
            form->UnitAddress_Label->setText(address);
    }
    void ShowSecondaryAddress(const QString& address) override
    {
        if (TTheMainForm* form = TheMainForm())
            form->SecAddrVal_Label->setText(address);
    }
};

// The main window's dialogs the units open. Members other issues answer
// keep the cancelling behaviour until then.
class TMainFormUnitDialogs : public IUnitDialogs
{
public:
    bool PickUnitAddress(TUnit*, int, int, bool, int&) override { return false; }
    bool InputNumber(const QString&, const QString&, int&, int, int) override { return false; }
    bool CloseCommsMonitorForDelete() override { return true; }
    int ShowBroadcastUnitSelector(QObject*, TUnitBase*) override { return mrCancel; }
    bool ChooseUnitType(QString& typeName) override { return ::ChooseUnitType(typeName); }
};

} // namespace

TProject* MainFormProject()
{
    TTheMainForm* form = TheMainForm();
    return form && form->Session ? form->Session->Project() : nullptr;
}

void MarkProjectChanged()
{
    if (TProject* project = MainFormProject())
        project->SetBackedUp(false);
}

bool ChooseUnitType(QString& typeName)
{
    typeName.clear();
    TTheUnitType_Form* form = TheUnitType_Form();
    form->ProtocolOnly = false;
    if (!form->FillUnitTypes(QString(), TTheUnitType_Form::RadioList))
        return false;
    if (form->ShowModal() != mrOk)
        return false;
    typeName = form->GetUnitType();
    return true;
}

void SetSocketIPAddress(TEthernetConfig& image)
{
    image.ReadSettingsPage();
    image.SaveToFile();
    IDebugSocketSettings* socket = DebugSocketSettingsSeam().Get();
    if (!socket)
        return;
    socket->ShowIPAddress(image.GetIPAddress());
    socket->ApplySocketSettings();
}

void ReloadMappings()
{
    TUnits* units = TUnits::AsUnits(TheUnitList());
    if (!units)
        return;
    for (TUnit* unit : units->Units())
        unit->RecreateMaps();
    QPointer<TTheMainForm> form(TheMainForm());
    if (form)
        form->setEnabled(false);
    const auto enable = qScopeGuard([form] {
        if (form)
            form->setEnabled(true);
    });
    TheProgress().RunWorker([units] { units->LoadAllMappings(); });
}

void RegisterMainFormServices(TServiceScope& services)
{
    // The main window adds its reload to what the host already answers.
    TProjectHost host = ProjectHostSeam().Get();
    host.ReloadMappings = [] { ReloadMappings(); };
    host.GetProgramVersionText = [] { return GetProgramVersionText(); };
    host.GetProductString = [] { return ProgramValues().ProductString; };
    host.GetBrandWord = [] { return ProgramValues().BrandText; };
    host.GetApplicationTitle = [] { return ProgramValues().ApplicationTitle; };
    host.VerifyPassword = [](TPasswordConfig& password) { return ThePasswordForm()->VerifyProjectPassword(password); };
    services.Install(ProjectHostSeam(), host);
    services.Install(TCustomDB::MarkProjectChangedSeam(), std::function<void()>([] { MarkProjectChanged(); }));
    services.Install(UnitDialogsSeam(), static_cast<IUnitDialogs*>(&services.Make<TMainFormUnitDialogs>()));
    services.Install(UnitDetailsDialogSeam(), TUnitDetailsDialog([](TUnit& unit, TTextDetail& detail) {
                         return TheUnitDetails_Form()->EditDetail(unit, detail);
                     }));
    services.Install(UnitAddressLabelsSeam(),
                     static_cast<IUnitAddressLabels*>(&services.Make<TMainFormAddressLabels>()));
}
