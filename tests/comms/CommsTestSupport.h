// Shared pieces of the communications tests (and of the views tests of the
// Communications Log): a unit with scripted answers, actions run while a
// window-thread loop runs, and ports and sockets opened on the peers.
#pragma once

#include "comms/VVComm.h"
#include "comms/framed/DebugSocket.h"
#include "comms/radio/RadioUnit.h"
#include "foundation/settings/ComPorts.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>

namespace tarvix::test {

// A unit of the Communications Log: a 240G "North Gate" at address 3 of
// system 5 unless the test says otherwise.
class TFakeCommsLogUnit : public ICommsLogUnit
{
public:
    int GetAddress() const override { return Address; }
    quint32 GetSystemAddress() const override { return SystemAddress; }
    bool GetRadioInterface(quint32&, quint32&) const override { return false; }
    QString DescribeOutput(int, int, int, const QList<int>&, int) const override { return OutputName; }
    QString GetTypeName() const override { return QStringLiteral("240G"); }
    QString GetUnitName() const override { return QStringLiteral("North Gate"); }
    bool Is240G() const override { return true; }
    bool SupportsSensitivity() const override { return true; }
    bool SupportsCommsFailTimes() const override { return CommsFail; }
    bool AcceptCapturePort(int) const override { return Accept; }
    int GetCommsCaptureKind() const override { return Kind; }
    QList<QStringList> GetTerminalSubstitutions() const override { return Patterns; }

    int Address = 3;
    quint32 SystemAddress = 5;
    QString OutputName;
    bool CommsFail = true;
    bool Accept = true;
    int Kind = -1;
    QList<QStringList> Patterns;
};

// Runs `action` on the window thread once `condition` holds, or after
// `timeoutMs` in any case: for the loops of the log, which let window
// messages through while they run.
inline void RunWhen(std::function<bool()> condition, std::function<void()> action, int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (condition() || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            action();
        }
    });
    timer->start(5);
}

// Registers COM `port` for the peer's device and sets the port up at 9600
// baud, 8 data bits (not yet open).
inline void SetUpOnPeer(TVVComm& comm, int port, const std::string& slavePath)
{
    RegisterComPort(port, QString::fromStdString(slavePath));
    comm.SetCommPort(port);
    comm.SetBaudIndex(3);
    comm.SetDataBitsIndex(4);
}

// Opens the socket to a peer's port on 127.0.0.1.
inline bool ConnectLocal(TDebugSocket& socket, quint16 port)
{
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(port);
    return socket.OpenConnection();
}

} // namespace tarvix::test
