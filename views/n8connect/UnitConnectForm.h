// "Connect to Unit": the connection frame and a telnet connection to the
// unit. The terminal, the comms monitor and the unit's I/O diagnostics show
// it first; on an accepted connection the unit's history remembers the
// Ethernet address and the kind, and the caller goes on with the open
// connection.
#pragma once

#include "comms/n8/CommsThread.h"
#include "comms/n8/USBNetworkAdapter.h"
#include "foundation/services/Seam.h"
#include "n8model/N8ViewClasses.h"
#include "views/FormView.h"

#include <memory>

class QPushButton;
class TFrame_ViewUnitConnection;
class Tn8TelnetConnection;
class TUnit;

// How the windows reach a unit: telnet port 23, FTP port 21, the unit's
// address on USB and the waits of the worker; tests install others to reach
// their peers.
struct TN8Ports
{
    int Telnet = 23;
    int Ftp = 21;
    quint32 USBUnit = USBUnitAddress;
    TN8Timeouts Timeouts;
};
TSeam<TN8Ports>& N8PortsSeam();

class TConnectionHistory;

class TForm_ViewUnitConnect : public TForm_View, public IN8TelnetForm
{
    Q_OBJECT
public:
    TForm_ViewUnitConnect(QWidget* owner, TObjectBasic* object);
    TForm_ViewUnitConnect(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    ~TForm_ViewUnitConnect() override;

    // The bound object as a unit.
    TUnit* Unit = nullptr;
    // The connection to open: the caller's, or one this dialog made (then
    // owned here).
    Tn8TelnetConnection* Connection = nullptr;

    void LoadView() override;
    // IN8TelnetForm: the connection to open; LoadView, and OK.
    void SetConnection(Tn8TelnetConnection* connection) override { Connection = connection; }
    int LoadAndConnect() override;
    void ShowLastConnection();
    void FrameChanged();
    // Connect: opens the connection and, when the unit accepts the device,
    // records the history and closes with OK.
    void BitBtn_OKClick();

    TFrame_ViewUnitConnection* FrameConnection = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Build();
    // The address and kind of the accepted connection, stored.
    void RememberConnection(TConnectionHistory& history, int kind);

    std::unique_ptr<Tn8TelnetConnection> FOwnConnection;
};
