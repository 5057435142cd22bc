/*
 * Shared behaviour for windows that talk to an N8 unit over telnet: it owns the connection, runs
 * the modal connect dialog and fills the identification edits. A derived window calls
 * CreateConnection, then ConnectFirst, and then ShowUnitInformation with the device's values;
 * received text reaches it through its own ReceiveData. Paused is set while the dialog runs, so
 * that a derived window can ignore data. RegisterN8TelnetForms offers the window classes by name
 * and through N8ViewClasses.
 */
#include "views/n8connect/UnitTelnetForm.h"

#include "comms/n8/EthernetConnection.h"
#include "foundation/services/Prompt.h"
#include "foundation/services/Seam.h"
#include "n8model/units/UnitN8Base.h"
#include "project/units/UnitObject.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitIODiagnosticsForm.h"
#include "views/n8connect/UnitMonitorCommsForm.h"
#include "views/n8connect/UnitTerminalForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

TForm_ViewUnitTelnet::TForm_ViewUnitTelnet(QWidget* owner, TObjectBasic* object) : TForm_View(owner, object)
{
    Unit = BoundObjectOfClass<TUnit>();
    SetBorderStyle(TFormBorderStyle::bsDialog);
}

TForm_ViewUnitTelnet::~TForm_ViewUnitTelnet()
{
    // The handler calls ReceiveData, which is pure virtual here and whose derived version is
    // already gone when this destructor runs, so it is unhooked before Close can deliver any last
    // data.
    if (FConnection) {
        FConnection->OnDataReceived = nullptr;
        if (FConnection->IsConnected())
            FConnection->Close();
    }
}

void TForm_ViewUnitTelnet::CreateConnection()
{
    auto* n8 = TUnitN8Base::AsUnitN8Base(Unit);
    FConnection = std::make_unique<Tn8TelnetConnection>(n8 ? n8->GetTransferUnit() : nullptr);
    FConnection->OnDataReceived = [this](Tn8TelnetConnection*, const QString& text) { ReceiveData(text); };
}

int TForm_ViewUnitTelnet::LoadAndConnect()
{
    // LoadView is virtual: the terminal's version runs the connect dialog and stores its answer
    // with setResult, which result() then returns.
    LoadView();
    return result();
}

int TForm_ViewUnitTelnet::ConnectFirst()
{
    Paused = true;
    int result = mrCancel;
    {
        TForm_ViewUnitConnect dialog(this, Unit);
        // The dialog only borrows the connection; FConnection stays the owner.
        dialog.Connection = FConnection.get();
        dialog.LoadView();
        result = dialog.ShowModal();
        // After the message the result is still mrOk, so a caller has to test IsConnected before
        // it uses the device's values.
        if (result == mrOk && !(FConnection && FConnection->IsConnected()))
            ShowMessage(QStringLiteral("Failed to Connect"));
    }
    Paused = false;
    return result;
}

void TForm_ViewUnitTelnet::ShowUnitInformation(const TN8DeviceInfo& info)
{
    // The earlier value is put back rather than false, so a call made during a pause does not end
    // it. The edits exist only after BuildUnitInformation.
    const bool wasPaused = Paused;
    Paused = true;
    const bool connected = FConnection && FConnection->IsConnected();
    leModelName->setText(connected ? info.ModelName : QString());
    leDeviceName->setText(connected ? info.DeviceName : QString());
    leLocation->setText(connected ? info.Location : QString());
    leDescription->setText(connected ? info.Description : QString());
    leowner->setText(connected ? info.Owner : QString());
    leContact->setText(connected ? info.Contact : QString());
    Paused = wasPaused;
}

QGroupBox* TForm_ViewUnitTelnet::BuildUnitInformation(const QString& caption)
{
    gbUnitInfo = new QGroupBox(caption, this);
    gbUnitInfo->setObjectName(QStringLiteral("gbUnitInfo"));
    auto* form = new QFormLayout(gbUnitInfo);
    const auto edit = [&](const char* name, const char* label) {
        auto* line = new QLineEdit(gbUnitInfo);
        line->setObjectName(QString::fromLatin1(name));
        line->setReadOnly(true);
        line->setMinimumWidth(180);
        form->addRow(QString::fromLatin1(label), line);
        return line;
    };
    leModelName = edit("leModelName", "Model");
    leDeviceName = edit("leDeviceName", "Device Name");
    leLocation = edit("leLocation", "Location");
    leDescription = edit("leDescription", "Description");
    leowner = edit("leowner", "Owner");
    leContact = edit("leContact", "Contact");
    return gbUnitInfo;
}

void RegisterN8TelnetForms(TServiceScope& services)
{
    auto& connect = services.Make<TFormViewClassOf<TForm_ViewUnitConnect>>();
    auto& terminal = services.Make<TFormViewClassOf<TForm_ViewUnitTerminal>>();
    auto& monitor = services.Make<TFormViewClassOf<TForm_ViewUnitMonitorComms>>();
    auto& diagnostics = services.Make<TFormViewClassOf<TForm_ViewUnitN8IODiagnostics>>();
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitTerminal"),
                      static_cast<const TViewClass*>(&terminal));
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitMonitorComms"),
                      static_cast<const TViewClass*>(&monitor));
    services.Register(ViewClasses(), QStringLiteral("TForm_ViewUnitN8IODiagnostics"),
                      static_cast<const TViewClass*>(&diagnostics));
    TN8ViewClasses& classes = N8ViewClasses();
    // The capture copies the record before the four assignments below, so the end of the scope
    // brings back the earlier pointers. Only these four members are written back.
    services.AtEnd([previous = classes] {
        N8ViewClasses().UnitConnectForm = previous.UnitConnectForm;
        N8ViewClasses().TerminalForm = previous.TerminalForm;
        N8ViewClasses().MonitorCommsForm = previous.MonitorCommsForm;
        N8ViewClasses().IODiagnosticsForm = previous.IODiagnosticsForm;
    });
    classes.UnitConnectForm = &connect;
    classes.TerminalForm = &terminal;
    classes.MonitorCommsForm = &monitor;
    classes.IODiagnosticsForm = &diagnostics;
}
