// The unit controller's commands on the connected unit: the selected unit's
// configuration written into it and read back, and the unit's small radio,
// diagnostic and report commands (adding, loading, copying and deleting
// units are in UnitController.cpp).
#include "app/mainwindow/UnitController.h"

#include "app/TarvixStartup.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/mainwindow/MainForm.h"
#include "app/mainwindow/MainFormServices.h"
#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "devices/units/UnitAddressLabels.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/Globals.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Progress.h"
#include "foundation/services/Prompt.h"
#include "legacy/io/InputOutputs.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigObject.h"
#include "project/unitlist/UnitAddressList.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QLabel>
#include <QScopeGuard>

namespace {

const QString LoadingComplete = QStringLiteral("Loading Complete.");

void Inform(const QString& text)
{
    MessageDlg(text, TMsgDlgType::mtInformation, mbOK);
}

// A read from the unit stores what it read stage by stage: one that ends
// part way (cancelled, or failed) has the project's files put back and the
// project read again from them, so that it is as it was before the command.
// What ended it then passes on (a cancel is shown to nobody); a failure that
// a writer could only note ends it the same way.
void ReadWholeOrNotAtAll(TProject* project, const std::function<void()>& read)
{
    if (!project || TProjectChangeScope::IsOpen()) {
        read();
        return;
    }
    TProjectChangeScope scope(project);
    const auto putBack = [&scope] {
        if (!scope.FilesChanged() && scope.NotedFailure().isEmpty())
            return QString();
        return scope.PutBack();
    };
    try {
        read();
    } catch (...) {
        if (const QString left = putBack(); !left.isEmpty())
            ShowError(left);
        throw;
    }
    if (const QString noted = scope.NotedFailure(); !noted.isEmpty()) {
        const QString left = putBack();
        throw Exception(left.isEmpty() ? noted : noted + CRLF + CRLF + left);
    }
}

} // namespace

// ---- Writing and reading -------------------------------------------------------------------------------

void TUnitController::ProgramUnit_BitBtnClick()
{
    WithWindowDisabled([this] {
        if (MessageDlg(QStringLiteral("Write Configuration To Unit?"), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) {
            TheProgress().CloseIfShowing();
            return;
        }
        TheProgress().RunWorker([this] { ProgramSelectedUnit(); });
        TheProgress().CloseIfShowing();
    });
}

void TUnitController::ProgramSelectedUnit()
{
    TUnit* unit = SelectedUnit();
    if (unit && unit->ProgramUnit()) {
        TheProgress().CloseIfShowing();
        unit->AfterProgramming();
    }
}

void TUnitController::LoadUnit_BitBtnClick()
{
    WithWindowDisabled([this] {
        if (MessageDlg(QStringLiteral("Read Configuration From Unit?") + CRLF + CRLF +
                           QStringLiteral("This will overwrite the current configuration!!"),
                       TMsgDlgType::mtWarning, mbYesNo) != mrYes) {
            TheProgress().CloseIfShowing();
            return;
        }
        // The read is said to be complete only once all it stored is kept.
        bool complete = false;
        TheProgress().RunWorker([&] {
            bool loaded = false;
            ReadWholeOrNotAtAll(Project(), [&] { loaded = LoadSelectedUnit(); });
            complete = loaded;
        });
        TheProgress().CloseIfShowing();
        if (complete)
            Inform(LoadingComplete);
    });
}

bool TUnitController::LoadSelectedUnit()
{
    TUnit* unit = SelectedUnit();
    if (!unit)
        return false;
    // A unit read in place may be replaced by a new object (an N8's is, and
    // the old one is freed): the unit is taken again by its ID.
    const QString id = unit->GetUnitID();
    if (!unit->LoadFromUnit(false))
        return false;
    TUnits* units = Units();
    unit = units ? units->FindByID(id) : nullptr;
    if (!unit)
        return false;
    unit->ResolveMappingRefs();
    TheProgress().CloseIfShowing();
    if (IUnitAddressLabels* labels = UnitAddressLabelsSeam().Get()) {
        labels->ShowUnitAddress(unit->GetAddressText());
        labels->ShowSecondaryAddress(unit->HasSecondaryAddress() ? unit->GetSecondaryAddressText(false) : QString());
    }
    return !IsGatewayUnit(unit);
}

// ---- The unit's small commands -----------------------------------------------------------------------------

void TUnitController::FirmwareVersion_BitBtnClick()
{
    TUnit* unit = SelectedUnit();
    if (!unit)
        return;
    WithWindowDisabled([unit] {
        QString text;
        bool read = false;
        {
            THourglass hourglass;
            read = unit->ReadFirmwareVersionText(text);
        }
        if (read && !text.isEmpty())
            Inform(QStringLiteral("Firmware Version ") + text);
    });
}

void TUnitController::UnitToneReversals_BitBtnClick()
{
    TUnit* unit = SelectedUnit();
    if (!unit || MessageDlg(QStringLiteral("Turning Tone Reversals on, continue?"), TMsgDlgType::mtConfirmation,
                            mbOKCancel) != mrOk)
        return;
    if (!unit->SetUnitToneReversals(true))
        return;
    Inform(QStringLiteral("Reversals is ON. Hit OK when done."));
    unit->SetUnitToneReversals(false);
}

void TUnitController::TxPower_BitBtnClick()
{
    TUnit* unit = SelectedUnit();
    if (!unit)
        return;
    const TUnitRadioForms& forms = UnitRadioForms();
    // The 720K, 720K2 and 730K calibrate their analogue inputs instead.
    if (unit->SupportsFeature(3) == 3) {
        if (forms.AinCalibration)
            forms.AinCalibration(*unit);
    } else if (forms.TxPower) {
        forms.TxPower(*unit);
    }
}

void TUnitController::Frequency_BitBtnClick()
{
    TUnit* unit = SelectedUnit();
    if (!unit || !unit->HasNoOutputs() || unit->IsModel720K())
        return;
    if (const auto& frequency = UnitRadioForms().TxFrequency)
        frequency(*unit);
}

void TUnitController::ReadInputs_BitBtnClick()
{
    if (TUnit* unit = SelectedUnit())
        unit->ShowReadInputs();
}

void TUnitController::UnitSummary_BitBtnClick()
{
    if (TUnit* unit = SelectedUnit())
        unit->PrintUnitReport();
}

void TUnitController::MappingSummary_BitBtnClick()
{
    if (TUnit* unit = SelectedUnit())
        unit->PrintMappingReport();
}

void TUnitController::Diagnostics_BitBtnClick()
{
    TUnit* unit = SelectedUnit();
    TTheComms_Form* form = TheComms_Form();
    if (!form)
        return;
    form->SetConnectionVisible(false);
    form->SetConnection(0);
    form->SetUnit(unit);
    form->SetGatewayMode(IsGatewayUnit(unit));
    form->show();
}

bool TUnitController::CloseCommsMonitor(bool ask)
{
    return ::CloseCommsMonitor(ask);
}

bool CloseCommsMonitor(bool ask)
{
    TTheComms_Form* form = ExistingComms_Form();
    if (!form)
        return true;
    if (ask && form->isVisible() &&
        MessageDlg(QStringLiteral("Monitor Comms Form will be closed. Continue?"), TMsgDlgType::mtConfirmation,
                   mbOKCancel) == mrCancel)
        return false;
    form->EndAndClose();
    return true;
}
