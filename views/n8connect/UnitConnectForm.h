// "Connect to Unit": the connection frame and a telnet connection to the
// unit. The terminal, the comms monitor and the unit's I/O diagnostics show
// it first; on an accepted connection the unit's history remembers the
// Ethernet address and the kind, and the caller goes on with the open
// connection.
#pragma once

#include "foundation/services/Seam.h"
#include "views/FormView.h"

#include <memory>

class QPushButton;
class TFrame_ViewUnitConnection;
class Tn8TelnetConnection;
class TUnit;

// The ports the windows reach a unit on (telnet 23 and FTP 21); tests
// install others to reach their peers.
struct TN8Ports
{
    int Telnet = 23;
    int Ftp = 21;
};
TSeam<TN8Ports>& N8PortsSeam();

class TForm_ViewUnitConnect : public TForm_View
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

    std::unique_ptr<Tn8TelnetConnection> FOwnConnection;
};
