// The debug socket: the one TCP connection of the program that carries the
// framed protocol to a gateway module on the network. The socket settings
// dialog edits its address and port; the Communications Log, the register
// image form and the Ethernet settings open it.
//
// Window thread only. Opening waits, letting window messages through, until
// the socket connects or fails, at most the connect time-out (30 s); a
// connection still pending then is aborted, so a socket never stays half
// open. A connection reset by the peer closes the socket without any
// message and the status shows "Disconnected".
#pragma once

#include <QString>
#include <QTcpSocket>

#include <functional>

// Shows the socket's state on a caller's panel: "Connected" (on green) or
// "Disconnected" (on the button face).
using TSocketStatusPanel = std::function<void(const QString& caption, bool connected)>;

class TDebugSocket
{
public:
    static constexpr int DefaultConnectTimeoutMs = 30000;
    // Why a socket without a debug port is not opened, and where the port
    // is set.
    static inline const QString NoPortText =
        QStringLiteral("No debug port is set (port 0). Enter the module's debug port in \"TCP Connection Options\" "
                       "(the Settings button of the Ethernet Settings page's network debug options).");

    TDebugSocket();
    ~TDebugSocket();
    TDebugSocket(const TDebugSocket&) = delete;
    TDebugSocket& operator=(const TDebugSocket&) = delete;

    // The settings the next open uses.
    const QString& GetAddress() const { return FAddress; }
    void SetAddress(const QString& address) { FAddress = address; }
    quint16 GetPort() const { return FPort; }
    void SetPort(quint16 port) { FPort = port; }
    int GetConnectTimeoutMs() const { return FConnectTimeoutMs; }
    void SetConnectTimeoutMs(int timeoutMs) { FConnectTimeoutMs = timeoutMs; }

    bool IsOpen() const { return FSocket.state() == QAbstractSocket::ConnectedState; }
    // True at once when open (the panel untouched); otherwise connects and
    // answers whether it connected without error. The panel (may be empty)
    // is kept for the socket's later events. Port 0 is refused without a
    // connection attempt (LastErrorText says where to set the port).
    bool OpenConnection(TSocketStatusPanel panel = {});
    void CloseConnection();

    QTcpSocket& Socket() { return FSocket; }
    bool ConnectedFlag() const { return FConnected; }
    bool ErrorFlag() const { return FError; }
    // The last socket error other than a reset by the peer; empty when none.
    const QString& LastErrorText() const { return FLastError; }
    // What went wrong with the last failed open, for the user: the address,
    // the port and the socket's last error.
    QString ConnectFailureText() const;

private:
    void OnConnected();
    void OnDisconnected();
    void OnError(QAbstractSocket::SocketError error);

    QTcpSocket FSocket;
    QString FAddress;
    quint16 FPort = 0;
    int FConnectTimeoutMs = DefaultConnectTimeoutMs;
    bool FConnected = false;
    bool FError = false;
    QString FLastError;
    TSocketStatusPanel FPanel;
};

// The program's debug socket.
TDebugSocket& DebugSocket();
