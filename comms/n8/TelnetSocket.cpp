/*
 * Runs a telnet session over a Qt TCP socket, with libtelnet separating the shell's data from
 * option negotiation. Each ConnectToHost builds a new codec and socket. Incoming bytes pass
 * through the codec, whose answers are written back before the data reaches OnData; outgoing bytes
 * are encoded first. Timeout, error, disconnect and Close all end in HandleClosed, which reports a
 * closed connection once. The activity signal wakes WaitForActivity.
 */
#include "comms/n8/TelnetSocket.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <libtelnet.h>

#include <utility>

namespace {

// Echo and suppress-go-ahead from the peer; go-ahead suppressed on our side.
const telnet_telopt_t ClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

// ---- TTelnetCodec ---------------------------------------------------------------------------

TTelnetCodec::TTelnetCodec() : FTelnet(telnet_init(ClientOptions, &TTelnetCodec::HandleEvent, 0, this)) {}

TTelnetCodec::~TTelnetCodec()
{
    if (FTelnet)
        telnet_free(FTelnet);
}

void TTelnetCodec::HandleEvent(telnet_t*, telnet_event_t* event, void* self)
{
    // libtelnet calls this from within telnet_recv and telnet_send, so FData and FOut are filled
    // by the time those return.
    auto* codec = static_cast<TTelnetCodec*>(self);
    switch (event->type) {
    case TELNET_EV_DATA:
        codec->FData.append(event->data.buffer, qsizetype(event->data.size));
        break;
    case TELNET_EV_SEND:
        codec->FOut.append(event->data.buffer, qsizetype(event->data.size));
        break;
    case TELNET_EV_ERROR:
        codec->FFailed = true;
        break;
    default:
        break;
    }
}

QByteArray TTelnetCodec::Receive(const QByteArray& received, QByteArray& replies)
{
    FData.clear();
    FOut.clear();
    if (FTelnet && !FFailed && !received.isEmpty())
        telnet_recv(FTelnet, received.constData(), size_t(received.size()));
    replies = FOut;
    FOut.clear();
    return std::exchange(FData, QByteArray());
}

QByteArray TTelnetCodec::Encode(const QByteArray& data)
{
    FOut.clear();
    // Doubles each byte 255, which telnet reserves for commands, so the result can be longer than
    // the input.
    if (FTelnet && !data.isEmpty())
        telnet_send(FTelnet, data.constData(), size_t(data.size()));
    return std::exchange(FOut, QByteArray());
}

// ---- TTelnetSocket --------------------------------------------------------------------------

TTelnetSocket::TTelnetSocket(QObject* parent) : QObject(parent), FConnectTimer(new QTimer(this))
{
    FConnectTimer->setSingleShot(true);
    connect(FConnectTimer, &QTimer::timeout, this, [this] {
        if (FState.load() == Connecting && FSocket)
            FSocket->abort();
        HandleClosed();
    });
}

TTelnetSocket::~TTelnetSocket()
{
    if (FSocket) {
        // Cut the signals first, or abort could call HandleClosed on an object being destroyed.
        FSocket->disconnect(this);
        FSocket->abort();
    }
}

void TTelnetSocket::ConnectToHost(const QString& host, int port)
{
    if (FSocket) {
        FSocket->disconnect(this);
        FSocket->abort();
        FSocket.reset();
    }
    // Negotiation state and a failure of the previous connection must not carry over.
    FCodec = std::make_unique<TTelnetCodec>();
    FSocket = std::make_unique<QTcpSocket>();
    connect(FSocket.get(), &QTcpSocket::readyRead, this, &TTelnetSocket::HandleReadyRead);
    connect(FSocket.get(), &QTcpSocket::connected, this, &TTelnetSocket::HandleConnected);
    connect(FSocket.get(), &QTcpSocket::disconnected, this, &TTelnetSocket::HandleClosed);
    connect(FSocket.get(), &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A refused or failed connect, or a broken connection.
        if (FSocket && FSocket->state() != QAbstractSocket::ConnectedState)
            HandleClosed();
    });
    // Set before the port check, so that HandleClosed sees an open attempt and calls
    // OnDisconnected for a bad port too.
    FState = Connecting;
    emit activity();
    if (port < 1 || port > 65535) {
        HandleClosed();
        return;
    }
    // Started before the connect, so that a failure reported at once still stops it.
    FConnectTimer->start(FConnectTimeoutMs);
    FSocket->connectToHost(host, quint16(port));
}

void TTelnetSocket::Close()
{
    if (FSocket && FSocket->state() != QAbstractSocket::UnconnectedState)
        FSocket->abort();
    HandleClosed();
}

bool TTelnetSocket::Send(const QString& text)
{
    return SendBytes(text.toLatin1());
}

bool TTelnetSocket::SendBytes(const QByteArray& bytes)
{
    if (!IsConnected() || !FSocket || !FCodec)
        return false;
    const QByteArray encoded = FCodec->Encode(bytes);
    // True means the socket took all the bytes, not that the peer has received them.
    return FSocket->write(encoded) == encoded.size();
}

void TTelnetSocket::WaitForActivity(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TTelnetSocket::activity, &loop, &QEventLoop::quit);
    timer.start(ms);
    // Other events and the callbacks run inside this loop. It ends on activity or timeout without
    // telling which, so the caller checks its own condition again.
    loop.exec();
}

void TTelnetSocket::HandleReadyRead()
{
    if (!FSocket || !FCodec)
        return;
    QByteArray replies;
    const QByteArray data = FCodec->Receive(FSocket->readAll(), replies);
    if (!replies.isEmpty())
        FSocket->write(replies);
    if (FCodec->Failed()) {
        Close();
        return;
    }
    if (!data.isEmpty() && OnData)
        OnData(data);
    emit activity();
}

void TTelnetSocket::HandleConnected()
{
    FConnectTimer->stop();
    FState = Connected;
    if (OnConnected)
        OnConnected();
    emit activity();
}

void TTelnetSocket::HandleClosed()
{
    FConnectTimer->stop();
    // What the peer sent before it closed still counts.
    if (FState.load() == Connected && FSocket && FSocket->bytesAvailable() > 0)
        HandleReadyRead();
    // Several signals can report the same end; only the first finds another state and goes on.
    if (FState.exchange(Closed) == Closed)
        return;
    if (OnDisconnected)
        OnDisconnected();
    emit activity();
}
