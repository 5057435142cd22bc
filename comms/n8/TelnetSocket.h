// A telnet connection on a TCP socket: option negotiation with libtelnet,
// data as Latin-1 bytes.
//
// `TTelnetCodec` is the protocol alone: it takes the bytes received from the
// peer apart into data and the answers to the peer's option requests, and
// escapes the data to be sent. The client asks for the peer's echo and
// suppress-go-ahead and refuses every other option.
//
// `TTelnetSocket` lives in one thread (the window thread) and is used there
// only; other threads read its state, which is atomic. Data and state
// changes arrive through that thread's event loop. Every wait is bounded.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;
struct telnet_t;

class TTelnetCodec
{
public:
    TTelnetCodec();
    ~TTelnetCodec();
    TTelnetCodec(const TTelnetCodec&) = delete;
    TTelnetCodec& operator=(const TTelnetCodec&) = delete;

    // The data bytes in `received`; answers the peer expects go to `replies`.
    QByteArray Receive(const QByteArray& received, QByteArray& replies);
    // The bytes that carry `data` to the peer (IAC doubled).
    QByteArray Encode(const QByteArray& data);
    // The peer broke the protocol beyond repair.
    bool Failed() const { return FFailed; }

private:
    static void HandleEvent(telnet_t* telnet, union telnet_event_t* event, void* self);

    telnet_t* FTelnet = nullptr;
    QByteArray FData;
    QByteArray FOut;
    bool FFailed = false;
};

class TTelnetSocket : public QObject
{
    Q_OBJECT

public:
    enum TState
    {
        Closed,
        Connecting,
        Connected
    };
    static constexpr int DefaultConnectTimeoutMs = 10000;

    explicit TTelnetSocket(QObject* parent = nullptr);
    ~TTelnetSocket() override;

    // Starts connecting (a live connection is dropped first); the state is
    // Connecting until the peer answers, refuses, or the connect time-out
    // passes.
    void ConnectToHost(const QString& host, int port);
    void Close();
    // Sends the text's Latin-1 bytes; nothing when not connected. True when
    // the connection took them.
    bool Send(const QString& text);
    bool SendBytes(const QByteArray& bytes);

    // Any thread.
    TState State() const { return FState.load(); }
    bool IsConnected() const { return State() == Connected; }

    void SetConnectTimeoutMs(int ms) { FConnectTimeoutMs = ms; }
    // Runs the event loop until data arrives, the state changes or `ms`
    // pass; window messages go through meanwhile.
    void WaitForActivity(int ms);

    // Each received chunk of data (after option negotiation).
    std::function<void(const QByteArray& data)> OnData;
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;

signals:
    void activity();

private:
    void HandleReadyRead();
    void HandleConnected();
    void HandleClosed();

    std::unique_ptr<QTcpSocket> FSocket;
    std::unique_ptr<TTelnetCodec> FCodec;
    QTimer* FConnectTimer = nullptr;
    std::atomic<TState> FState{Closed};
    int FConnectTimeoutMs = DefaultConnectTimeoutMs;
};
