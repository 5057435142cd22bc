// The framed binary protocol over a connected TCP socket or a serial port.
//
// One link keeps one send buffer and one receive buffer of 0x8000 bytes,
// shared by all its operations, so it carries one exchange at a time; the
// program has one (FramedLink()) for the window thread. Every wait is
// bounded by the link's time-outs. TCP operations raise ESocketError when
// the socket stays silent or cannot send; replies that do not fit, name the
// wrong command or come short make the operation answer false, after the
// pending input was flushed. Serial replies must come in one read of at
// most 255 bytes.
#pragma once

#include "comms/framed/FramedFrame.h"
#include "comms/framed/SocketError.h"

#include <QByteArray>
#include <QString>
#include <QVector>

class QTcpSocket;
class TVVComm;

struct TFramedTimeouts
{
    int ReplyMs = 30000;      // each part of a reply, and each section
    int FlushMs = 1000;       // what a flush waits for
    int ModbusReplyMs = 1000; // each part of a Modbus TCP reply
};

class TFramedLink
{
public:
    TFramedLink();

    const TFramedTimeouts& Timeouts() const { return FTimeouts; }
    void SetTimeouts(const TFramedTimeouts& timeouts) { FTimeouts = timeouts; }

    // ---- TCP transport ----
    // Receives into the receive buffer from `offset` until `size` bytes came
    // (size 0: until anything came, at most what the buffer holds) or the
    // time-out passed since the first try; the count. Nothing at all raises
    // "Socket READ Timeout.".
    int SocketReceive(QTcpSocket& socket, int size, int timeoutMs, int offset = 0);
    // Drops whatever comes within the flush time-out.
    void FlushSocket(QTcpSocket& socket);
    // Flushes, then sends `bytes`; "Socket SEND Error." when it cannot.
    void SocketSend(QTcpSocket& socket, const QByteArray& bytes);
    // Header and payload; "Frame too large to send." beyond the buffer.
    void SendFrameTcp(QTcpSocket& socket, quint16 command, const QByteArray& payload = QByteArray());
    // The reply header within the reply time-out (a short header: false),
    // its command the request's with bit 15, then its whole payload.
    bool ReceiveReplyTcp(QTcpSocket& socket, quint16 command);

    // ---- Serial transport ----
    // Purges both buffers and writes the frame; false when it was not
    // written.
    bool SendFrameSerial(TVVComm& port, quint16 command, const QByteArray& payload = QByteArray());
    // One read of at most 255 bytes that must hold exactly one frame; its
    // payload is then ReplyPayload().
    bool ReceiveReplySerial(TVVComm& port);

    // The payload of the last reply.
    QByteArray ReplyPayload() const;
    // Bytes of the receive buffer as the last SocketReceive left them.
    QByteArray Received(int offset, int count) const { return FReceive.mid(offset, count); }
    const framed::TFrameHeader& ReplyHeader() const { return FReplyHeader; }

    // ---- Operations ----
    bool ReadRegistersTcp(QTcpSocket& socket, quint16 start, quint16 count, QVector<quint16>& words);
    bool ReadRegistersSerial(TVVComm& port, quint16 start, quint16 count, QVector<quint16>& words);
    bool WriteRegistersTcp(QTcpSocket& socket, quint16 start, const QVector<quint16>& words);
    bool WriteRegistersSerial(TVVComm& port, quint16 start, const QVector<quint16>& words);
    bool StopDebugModeSerial(TVVComm& port);
    // Two suspend frames: the first area (0xC000 or 0xC001), the second
    // (0x3000 or 0x3001). Over TCP no reply is read; over serial each is
    // awaited and the result is the second's.
    void SuspendImageAreasTcp(QTcpSocket& socket, bool first, bool second);
    bool SuspendImageAreasSerial(TVVComm& port, bool first, bool second);
    // On: the monitor command with the word 4 when extended, else 0; off:
    // the stop command. No reply is read.
    void SetMonitorTcp(QTcpSocket& socket, bool on, bool extended);
    bool SetMonitorSerial(TVVComm& port, bool on, bool extended);
    // One monitor frame whose first bytes come within the time-out (the
    // rest within the flush time-out), its payload then ReplyPayload();
    // false when nothing came, and false with the input flushed for
    // anything but a whole monitor frame.
    bool ReceiveMonitorFrame(QTcpSocket& socket, int timeoutMs);
    // The version text; the number after its first "V" becomes the module's
    // firmware version (0 when unreadable).
    bool QueryVersionTcp(QTcpSocket& socket, QString& text);
    // The configuration's section stream, checked to its closing total;
    // empty when it came short, ran past the buffer or its total is wrong.
    QByteArray ReadSectionsTcp(QTcpSocket& socket);
    // Uploads a section stream; the result is the reply's.
    bool UploadSectionsTcp(QTcpSocket& socket, const QByteArray& sections);

private:
    static QByteArray RegisterRange(quint16 start, quint16 count);
    QByteArray WriteRegistersPayload(quint16 start, const QVector<quint16>& words) const;
    bool TakeReplyWords(quint16 count, QVector<quint16>& words) const;

    TFramedTimeouts FTimeouts;
    QByteArray FReceive;
    framed::TFrameHeader FReplyHeader;
    int FReplyPayloadOffset = 0;
};

// The link of the window thread.
TFramedLink& FramedLink();

// Puts a module on the serial port into its debug mode: "ADBGSTART" and two
// CRs, "OKDBGSTART" expected within 250 ms, then 50 ms of input drained.
bool StartDebugMode(TVVComm& port);
