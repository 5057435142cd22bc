/*
 * Keeps one shared TCP connection and makes the asynchronous connect look like a blocking call.
 * The socket's signals set FConnected, FError and FLastError, and OpenConnection pumps events
 * until one of the flags is set or the time is up. ConnectFailureText then builds the message from
 * what the last attempt left behind.
 */
#include "comms/framed/DebugSocket.h"

#include "foundation/services/Hourglass.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

constexpr int EventSliceMs = 20;

} // namespace

TDebugSocket::TDebugSocket()
{
    QObject::connect(&FSocket, &QTcpSocket::connected, [this] { OnConnected(); });
    QObject::connect(&FSocket, &QTcpSocket::disconnected, [this] { OnDisconnected(); });
    QObject::connect(&FSocket, &QTcpSocket::errorOccurred,
                     [this](QAbstractSocket::SocketError error) { OnError(error); });
}

TDebugSocket::~TDebugSocket()
{
    // Cleared first, because abort can signal a disconnect and the panel's target may already be
    // gone.
    FPanel = nullptr;
    FSocket.abort();
}

TDebugSocket& DebugSocket()
{
    static TDebugSocket socket;
    return socket;
}

bool TDebugSocket::OpenConnection(TSocketStatusPanel panel)
{
    // An open connection keeps its earlier panel; the one passed in is dropped.
    if (IsOpen())
        return true;
    FPanel = std::move(panel);
    THourglass hourglass;
    FConnected = false;
    FError = false;
    FLastError.clear();
    // Ends what is left of an earlier attempt, since connectToHost needs an unconnected socket.
    FSocket.abort();
    if (FPort == 0) {
        // No module listens on port 0: a connection there can only fail.
        FError = true;
        FLastError = NoPortText;
        return false;
    }
    FSocket.connectToHost(FAddress, FPort);
    QElapsedTimer clock;
    clock.start();
    while (!FConnected && !FError && clock.elapsed() < FConnectTimeoutMs) {
        // Other event handlers of the program can run here, before OpenConnection has returned.
        QCoreApplication::processEvents(QEventLoop::AllEvents, EventSliceMs);
        if (!FConnected && !FError)
            FSocket.waitForConnected(EventSliceMs);
    }
    if (!FConnected && !FError) {
        FSocket.abort(); // never left opening
        // Dividing by 1000.0 keeps the fraction: 2500 ms reads as "2.5 s".
        FLastError = QStringLiteral("No answer within %1 s.").arg(FConnectTimeoutMs / 1000.0);
    }
    return FConnected && !FError;
}

void TDebugSocket::CloseConnection()
{
    if (FSocket.state() != QAbstractSocket::UnconnectedState)
        FSocket.disconnectFromHost();
    // A polite disconnect may stay in the closing state while data is still to be written; abort
    // ends it at once.
    if (FSocket.state() != QAbstractSocket::UnconnectedState)
        FSocket.abort();
}

void TDebugSocket::OnConnected()
{
    FConnected = true;
    if (FPanel)
        FPanel(QStringLiteral("Connected"), true);
}

void TDebugSocket::OnDisconnected()
{
    if (FPanel)
        FPanel(QStringLiteral("Disconnected"), false);
}

void TDebugSocket::OnError(QAbstractSocket::SocketError error)
{
    // Set before the early return, so that a reset also ends the wait in OpenConnection.
    FError = true;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // A reset by the peer: closed without a message.
        FSocket.abort();
        return;
    }
    FLastError = FSocket.errorString();
}

QString TDebugSocket::ConnectFailureText() const
{
    if (FPort == 0)
        return NoPortText;
    QString text = QStringLiteral("Unable to connect to %1 port %2").arg(FAddress, QString::number(FPort));
    if (!FLastError.isEmpty())
        text += QStringLiteral(": ") + FLastError;
    // The time-out text already ends with a full stop, while a socket error text may not.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
