/*
 * Opens the tools reached from the communications log and the Help menu. The log form gets two
 * callbacks, and its Debug I/O callback finds the selected unit through the main window when it is
 * called, not when it is installed. Each route ends quietly if a form or object it needs is
 * absent.
 */
#include "app/mainwindow/GatewayTools.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/AboutBox.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/TreeController.h"
#include "legacy/image240c/Maps240c.h"
#include "project/units/UnitObject.h"
#include "views/ViewsServices.h"
#include "views/commslog/TheCommsForm.h"
#include "views/commslog/TheFilterCommsForm.h"
#include "views/gateway/ImageLcnForm.h"

#include <QPointer>

void InstallCommsLogDialogs(TTheComms_Form& form)
{
    // A QPointer becomes null when the form is destroyed, so the stored callback holds no dangling
    // pointer.
    QPointer<TTheComms_Form> owner(&form);
    form.FilterDialog = [owner](QString& text) {
        TTheFilterComms_Form* filter = TheFilterComms_Form();
        return filter && filter->Ask(owner, text);
    };
    form.OnDebugIO = [] { DebugIOForSelectedUnit(); };
}

void DebugIOForSelectedUnit()
{
    TTheMainForm* window = TheMainForm();
    TUnit* unit = window && window->Tree ? window->Tree->SelectedUnit() : nullptr;
    TMaps240c* maps = unit && unit->Is240G() ? TMaps240c::Of(unit) : nullptr;
    TImageLcn_Form* form = TheImageLcnForm();
    if (!maps || !form)
        return;
    // The flag holds only while the modal form is open; the next use of this shared form finds it
    // cleared.
    form->SetSerialFlag(true);
    form->ShowModal(*maps, -1, true, 0, 0);
    form->SetSerialFlag(false);
}

void ShowAboutBox(QWidget* owner)
{
    TAboutBox* box = TheAboutBox();
    if (!box)
        return;
    // With another owner the box keeps the version and build it already has.
    if (auto* window = qobject_cast<TTheMainForm*>(owner)) {
        box->ProgramVersion = window->ProgramVersion;
        box->ProgramBuild = window->ProgramBuild;
    }
    box->ShowModal();
}
