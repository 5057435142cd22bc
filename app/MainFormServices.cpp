/*
 * Answers what the model asks of the main window: address labels, a mapping reload and the debug
 * socket's IP address. RegisterMainFormServices installs the first two behind seams. The main
 * window is looked up when a request comes, so registration works before one exists, and the
 * labels are skipped without one.
 */
#include "app/MainFormServices.h"

#include "app/MainForm.h"
#include "devices/units/UnitAddressLabels.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Seam.h"
#include "gateways/fieldbus/DebugSocketSettings.h"
#include "gateways/fieldbus/EthernetConfig.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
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

} // namespace

void SetSocketIPAddress(TEthernetConfig& image)
{
    image.ReadSettingsPage();
    image.SaveToFile();
    IDebugSocketSettings* socket = DebugSocketSettingsSeam().Get();
    // Without a debug socket the page has still been read into the image and saved.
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
    // The guard's destructor also runs when the load throws, so the window is not left disabled;
    // its QPointer turns null if the window is destroyed meanwhile.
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
    // Only this member of the copy changes; the host's other answers go back into the seam as they
    // were.
    host.ReloadMappings = [] { ReloadMappings(); };
    services.Install(ProjectHostSeam(), host);
    services.Install(UnitAddressLabelsSeam(),
                     static_cast<IUnitAddressLabels*>(&services.Make<TMainFormAddressLabels>()));
}
