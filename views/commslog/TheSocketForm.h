// "TCP Connection Options": the dotted IP address and the debug port of the
// debug socket, which the dialog edits for the whole program.
#pragma once

#include "gateways/fieldbus/DebugSocketSettings.h"
#include "views/FormBase.h"

#include <QPointer>

#include <array>

class QLabel;
class QLineEdit;
class QSpinBox;
class TDebugSocket;

class TTheSocket_Form : public TForm_Base, public IDebugSocketSettings
{
    Q_OBJECT
public:
    // Edits the program's debug socket unless another is given.
    explicit TTheSocket_Form(QWidget* owner = nullptr, TDebugSocket* socket = nullptr);
    ~TTheSocket_Form() override;

    TDebugSocket& Socket() const { return *FSocket; }

    // The four byte edits joined with ".".
    QString GetIPAddressText() const;
    void SetIPAddressText(const QString& address);
    // The four byte edits take the address, most significant octet first.
    void ShowIPAddress(quint32 address) override;
    quint16 GetDebugPort() const override;
    void SetDebugPort(quint16 port) override;
    // The address and port go to the socket (the dialog's OK does this).
    void ApplySocketSettings() override;
    // Opens the socket; the panel (may be nullptr) shows "Connected" on
    // green and later "Disconnected" on the button face.
    bool OpenConnection(QLabel* statusPanel);
    void CloseConnection();
    // Warns "Connection must be closed before altering settings." while the
    // socket is open; otherwise shows the dialog.
    void EditSettings();

    QLineEdit* IPByteEdit(int index) const { return FBytes.at(std::size_t(index)); }

private:
    TDebugSocket* FSocket = nullptr;
    std::array<QLineEdit*, 4> FBytes{};
    QSpinBox* FPort = nullptr;
};
