// What the terminal and the comms monitor share: a window bound to an N8
// unit that owns a telnet connection, connects through the "Connect to
// Unit" dialog while it loads and shows the connected device's
// identification values.
#pragma once

#include "n8model/N8ViewClasses.h"
#include "views/FormView.h"

#include <memory>

class QGroupBox;
class QLineEdit;
class TServiceScope;
class Tn8TelnetConnection;
class TUnit;
struct TN8DeviceInfo;

class TForm_ViewUnitTelnet : public TForm_View, public IN8TelnetForm
{
    Q_OBJECT
public:
    TForm_ViewUnitTelnet(QWidget* owner, TObjectBasic* object);
    // Closes the connection when it is open.
    ~TForm_ViewUnitTelnet() override;

    // The bound object as a unit.
    TUnit* Unit = nullptr;
    Tn8TelnetConnection* Connection() const { return FConnection.get(); }

    // IN8TelnetForm: these windows always make their own connection.
    void SetConnection(Tn8TelnetConnection*) override {}
    int LoadAndConnect() override;

    // The connect dialog for the unit with the connection; a positive answer
    // without a live connection says "Failed to Connect". The dialog's
    // modal result.
    int ConnectFirst();
    // The identification values of the connected device; emptied when not
    // connected.
    virtual void ShowUnitInformation(const TN8DeviceInfo& info);

    // "Unit Information" ("Connection Information" in the monitor).
    QGroupBox* gbUnitInfo = nullptr;
    QLineEdit* leModelName = nullptr;
    QLineEdit* leDeviceName = nullptr;
    QLineEdit* leLocation = nullptr;
    QLineEdit* leDescription = nullptr;
    QLineEdit* leowner = nullptr;
    QLineEdit* leContact = nullptr;

protected:
    // Makes the connection for the unit with its data event.
    void CreateConnection();
    // The connection's data, in the window thread.
    virtual void ReceiveData(const QString& text) = 0;
    // The group of read-only identification edits.
    QGroupBox* BuildUnitInformation(const QString& caption);
    // Set while the connect dialog or the information update runs.
    bool Paused = false;

private:
    std::unique_ptr<Tn8TelnetConnection> FConnection;
};

// The connect dialog, terminal, comms monitor and I/O diagnostics windows as
// N8 view classes and by name.
void RegisterN8TelnetForms(TServiceScope& services);
