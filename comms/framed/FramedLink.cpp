/*
 * Runs request and reply exchanges with a module over TCP or serial, on top of the frame encoding.
 * A send first clears old input, then the matching receive checks the reply and records its header
 * and payload offset, from which ReplyPayload cuts the data. These fields and the receive buffer
 * are shared by all exchanges, so a payload must be taken before the next send or receive. TCP
 * failures to send and complete silence travel as ESocketError, while serial failures come back as
 * false.
 */
#include "comms/framed/FramedLink.h"

#include "comms/VVComm.h"
#include "foundation/services/ModuleLink.h"
#include "foundation/services/Progress.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>

namespace framed {
namespace {

const QString ReadTimeout = QStringLiteral("Socket READ Timeout.");
const QString SendError = QStringLiteral("Socket SEND Error.");

constexpr int DebugAnswerMs = 250;
constexpr int DebugDrainMs = 50;

} // namespace
} // namespace framed

using namespace framed;

// The buffer gets its full size here and must keep it, because SocketReceive writes through a raw
// pointer and limits itself by BufferSize, not by the array's size.
TFramedLink::TFramedLink() : FReceive(BufferSize, '\0') {}

TFramedLink& FramedLink()
{
    static TFramedLink link;
    return link;
}

// ---- TCP transport ----

int TFramedLink::SocketReceive(QTcpSocket& socket, int size, int timeoutMs, int offset)
{
    // Offset and size are cut to the buffer, so a request for more than fits yields a short count.
    // At offset BufferSize nothing is wanted and the call raises the time-out error at once.
    offset = std::clamp(offset, 0, BufferSize);
    const int room = BufferSize - offset;
    const int wanted = size <= 0 ? room : std::min(size, room);
    int received = 0;
    bool polled = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (socket.bytesAvailable() > 0 && received < wanted) {
            const qint64 count = socket.read(FReceive.data() + offset + received, wanted - received);
            if (count <= 0)
                break;
            received += int(count);
        }
        // With size 0 the first bytes that arrive end the call, even if more are on their way.
        if (received >= wanted || (size <= 0 && received > 0))
            break;
        // Tested only after reading, so that bytes that arrived before the peer closed are still
        // delivered.
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        const qint64 left = timeoutMs - clock.elapsed();
        // The flag grants one pass through the wait even with a time-out of 0, so that such a call
        // still polls the socket.
        if (left <= 0 && polled)
            break;
        polled = true;
        // Meanwhile the progress display of an operation paints, and its
        // Cancel ends the wait.
        TheProgress().Waiting();
        // The wait is cut into slices so that the progress display gets its turn. The result is
        // not needed, as the loop looks at the available bytes, the state and the clock again.
        socket.waitForReadyRead(int(std::clamp<qint64>(left, 0, TProgress::WaitSliceMs)));
    }
    // Only a complete lack of bytes raises the error. A partial receive returns its count, which
    // the caller must compare with what it asked for.
    if (received == 0)
        throw ESocketError(ReadTimeout);
    return received;
}

// Receives with size 0 into the start of the shared buffer, so the last reply's bytes may be
// overwritten. On a silent open connection it takes the whole flush time-out, 1000 ms by default,
// and the resulting error is the normal outcome.
void TFramedLink::FlushSocket(QTcpSocket& socket)
{
    try {
        SocketReceive(socket, 0, FTimeouts.FlushMs);
    } catch (const ESocketError&) {
    }
}

void TFramedLink::SocketSend(QTcpSocket& socket, const QByteArray& bytes)
{
    // Bytes left from an earlier exchange would otherwise be read as the start of the reply to
    // this request.
    FlushSocket(socket);
    if (socket.state() != QAbstractSocket::ConnectedState || socket.write(bytes) != bytes.size())
        throw ESocketError(SendError);
    // The time-out applies to each wait, so a long send may take more in total as long as bytes
    // keep leaving.
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(FTimeouts.ReplyMs))
            throw ESocketError(SendError);
}

void TFramedLink::SendFrameTcp(QTcpSocket& socket, quint16 command, const QByteArray& payload)
{
    const std::optional<QByteArray> frame = EncodeFrame(command, payload);
    if (!frame)
        throw ESocketError(QStringLiteral("Frame too large to send."));
    SocketSend(socket, *frame);
}

bool TFramedLink::ReceiveReplyTcp(QTcpSocket& socket, quint16 command)
{
    // Cleared first, so that a receive failing at the header leaves ReplyPayload empty instead of
    // showing the previous reply.
    FReplyHeader = TFrameHeader();
    FReplyPayloadOffset = HeaderSize;
    if (SocketReceive(socket, HeaderSize, FTimeouts.ReplyMs) < HeaderSize)
        return false;
    FReplyHeader = DecodeFrameHeader(FReceive.left(HeaderSize));
    // Request 3 must be answered by 0x8003. The length limit keeps header and payload together
    // within the buffer.
    if (FReplyHeader.Command != (command | ReplyFlag) || FReplyHeader.Length > MaxPayload) {
        FReplyHeader.Length = 0;
        FlushSocket(socket);
        return false;
    }
    // A reply without payload must skip this receive: size 0 would mean "whatever comes" and would
    // wait for bytes that the module has not announced.
    if (FReplyHeader.Length > 0 &&
        SocketReceive(socket, FReplyHeader.Length, FTimeouts.ReplyMs, HeaderSize) < FReplyHeader.Length) {
        FReplyHeader.Length = 0;
        FlushSocket(socket);
        return false;
    }
    return true;
}

// ---- Serial transport ----

bool TFramedLink::SendFrameSerial(TVVComm& port, quint16 command, const QByteArray& payload)
{
    const std::optional<QByteArray> frame = EncodeFrame(command, payload);
    if (!frame)
        return false;
    // Takes the place of the TCP flush: old input must not be read as this frame's reply.
    port.PurgeBuffers();
    return port.WriteBytes(*frame);
}

bool TFramedLink::ReceiveReplySerial(TVVComm& port)
{
    FReceive.fill('\0');
    FReplyHeader = TFrameHeader();
    // The serial payload is copied to the start of the buffer, whereas TCP leaves it behind the
    // header; ReplyPayload relies on this offset to serve both.
    FReplyPayloadOffset = 0;
    QByteArray bytes;
    if (!port.ReadBytes(bytes))
        return false;
    const TFrameHeader header = DecodeFrameHeader(bytes);
    // The sizes must agree exactly: a header announcing 4 payload bytes needs a read of 12. The
    // header is stored only after this test, so a refused reply has length 0.
    if (bytes.size() < HeaderSize || HeaderSize + header.Length != bytes.size())
        return false;
    FReplyHeader = header;
    std::copy(bytes.cbegin() + HeaderSize, bytes.cend(), FReceive.begin());
    return true;
}

QByteArray TFramedLink::ReplyPayload() const
{
    return FReceive.mid(FReplyPayloadOffset, FReplyHeader.Length);
}

// ---- Operations ----

QByteArray TFramedLink::RegisterRange(quint16 start, quint16 count)
{
    return WordsToBigEndian({start, count});
}

QByteArray TFramedLink::WriteRegistersPayload(quint16 start, const QVector<quint16>& words) const
{
    // The range comes first, in the same form as a read request, then the data: 3 registers make 4
    // + 6 = 10 bytes.
    return RegisterRange(start, static_cast<quint16>(words.size())) + WordsToBigEndian(words);
}

bool TFramedLink::TakeReplyWords(quint16 count, QVector<quint16>& words) const
{
    // A longer reply is accepted and its surplus ignored; after a short one `words` stays as it
    // was.
    if (FReplyHeader.Length < 2 * count)
        return false;
    words = BigEndianToWords(ReplyPayload(), 2 * qsizetype(count));
    return true;
}

bool TFramedLink::ReadRegistersTcp(QTcpSocket& socket, quint16 start, quint16 count, QVector<quint16>& words)
{
    // A reply to more than 16380 registers could not fit the buffer, so the request is refused
    // before anything is sent.
    if (2 * int(count) > MaxPayload)
        return false;
    SendFrameTcp(socket, cmdReadRegisters, RegisterRange(start, count));
    return ReceiveReplyTcp(socket, cmdReadRegisters) && TakeReplyWords(count, words);
}

bool TFramedLink::ReadRegistersSerial(TVVComm& port, quint16 start, quint16 count, QVector<quint16>& words)
{
    return SendFrameSerial(port, cmdReadRegisters, RegisterRange(start, count)) && ReceiveReplySerial(port) &&
           TakeReplyWords(count, words);
}

bool TFramedLink::WriteRegistersTcp(QTcpSocket& socket, quint16 start, const QVector<quint16>& words)
{
    SendFrameTcp(socket, cmdWriteRegisters, WriteRegistersPayload(start, words));
    return ReceiveReplyTcp(socket, cmdWriteRegisters);
}

bool TFramedLink::WriteRegistersSerial(TVVComm& port, quint16 start, const QVector<quint16>& words)
{
    return SendFrameSerial(port, cmdWriteRegisters, WriteRegistersPayload(start, words)) && ReceiveReplySerial(port);
}

bool TFramedLink::StopDebugModeSerial(TVVComm& port)
{
    return SendFrameSerial(port, cmdLeaveDebug) && ReceiveReplySerial(port);
}

void TFramedLink::SuspendImageAreasTcp(QTcpSocket& socket, bool first, bool second)
{
    SendFrameTcp(socket, cmdSuspendAreas, WordsToBigEndian({quint16(first ? 0xC001 : 0xC000)}));
    // This send begins with a flush, which also drops an answer to the first frame that has come
    // by then.
    SendFrameTcp(socket, cmdSuspendAreas, WordsToBigEndian({quint16(second ? 0x3001 : 0x3000)}));
}

bool TFramedLink::SuspendImageAreasSerial(TVVComm& port, bool first, bool second)
{
    // The first result is ignored, so the second area is still sent when the first exchange fails.
    // Its reply is awaited so that the two exchanges do not overlap.
    SendFrameSerial(port, cmdSuspendAreas, WordsToBigEndian({quint16(first ? 0xC001 : 0xC000)}));
    ReceiveReplySerial(port);
    return SendFrameSerial(port, cmdSuspendAreas, WordsToBigEndian({quint16(second ? 0x3001 : 0x3000)})) &&
           ReceiveReplySerial(port);
}

void TFramedLink::SetMonitorTcp(QTcpSocket& socket, bool on, bool extended)
{
    if (on)
        SendFrameTcp(socket, cmdStartMonitor, WordsToBigEndian({quint16(extended ? 4 : 0)}));
    else
        SendFrameTcp(socket, cmdStopMonitor);
}

// True means only that the frame was written, not that the module accepted it.
bool TFramedLink::SetMonitorSerial(TVVComm& port, bool on, bool extended)
{
    if (on)
        return SendFrameSerial(port, cmdStartMonitor, WordsToBigEndian({quint16(extended ? 4 : 0)}));
    return SendFrameSerial(port, cmdStopMonitor);
}

bool TFramedLink::ReceiveMonitorFrame(QTcpSocket& socket, int timeoutMs)
{
    FReplyHeader = TFrameHeader();
    FReplyPayloadOffset = HeaderSize;
    int received = 0;
    try {
        received = SocketReceive(socket, HeaderSize, timeoutMs);
    } catch (const ESocketError&) {
        return false; // nothing came: nothing to drop
    }
    try {
        // A frame that has begun is given the flush time to complete, so
        // that a frame split on the way is not lost.
        while (received < HeaderSize)
            received += SocketReceive(socket, HeaderSize - received, FTimeouts.FlushMs, received);
        const TFrameHeader header = DecodeFrameHeader(FReceive.left(HeaderSize));
        if (header.Command == cmdMonitorFrame && header.Length <= MaxPayload) {
            int payload = 0;
            // SocketReceive may return a part, so the loop continues behind it. A slow frame
            // survives while something arrives within each flush time-out; silence raises the
            // error caught below. An empty payload skips the loop.
            while (payload < header.Length)
                payload += SocketReceive(socket, header.Length - payload, FTimeouts.FlushMs, HeaderSize + payload);
            // Stored only once the payload is whole, so a broken frame leaves an empty reply.
            FReplyHeader = header;
            return true;
        }
    } catch (const ESocketError&) {
    }
    // Reached for another command, an excessive length or a frame that stalled. The rest is
    // dropped so that the next call does not start in its middle.
    FlushSocket(socket);
    return false;
}

bool TFramedLink::QueryVersionTcp(QTcpSocket& socket, QString& text)
{
    SendFrameTcp(socket, cmdReadVersion);
    if (!ReceiveReplyTcp(socket, cmdReadVersion))
        return false;
    QByteArray reply = ReplyPayload();
    text = QString::fromLatin1(reply);
    double version = 0;
    const qsizetype v = text.indexOf(QLatin1Char('V'));
    if (v >= 0) {
        QString number = text.mid(v + 1);
        // Zero bytes in the reply would spoil the conversion: "V2.15" followed by a zero byte
        // gives 2.15.
        number.remove(QChar(0));
        try {
            version = TextToFloatInvariant(number.trimmed());
        } catch (const EConvertError&) {
            version = 0;
        }
    }
    // Set after any accepted reply, also to 0 when no number was found; a refused reply leaves the
    // earlier version standing.
    ModuleState().ModuleFirmwareVersion = version;
    return true;
}

QByteArray TFramedLink::ReadSectionsTcp(QTcpSocket& socket)
{
    // The module first answers with an ordinary reply frame; the sections then follow as bare
    // bytes without frame headers.
    SendFrameTcp(socket, cmdReadConfiguration);
    if (!ReceiveReplyTcp(socket, cmdReadConfiguration))
        return QByteArray();
    QByteArray stream;
    for (;;) {
        if (SocketReceive(socket, 4, FTimeouts.ReplyMs) < 4)
            return QByteArray();
        const quint16 tag = BigEndianWordAt(FReceive, 0);
        const quint16 length = BigEndianWordAt(FReceive, 2);
        // Copied out at once, because the section's data is received over the same place in the
        // buffer.
        stream += FReceive.left(4);
        // The stream already includes the closing head, hence the 4. One section of 6 data bytes
        // takes 10, so the closing length is 10 and the stream 14 bytes.
        if (tag == 0)
            return length + 4 == stream.size() ? stream : QByteArray();
        // Also ends a run of empty sections, since each adds its 4-byte head to the stream.
        if (stream.size() + length > BufferSize) {
            FlushSocket(socket);
            return QByteArray();
        }
        if (length > 0) {
            if (SocketReceive(socket, length, FTimeouts.ReplyMs) < length)
                return QByteArray();
            stream += FReceive.left(length);
        }
    }
}

bool TFramedLink::UploadSectionsTcp(QTcpSocket& socket, const QByteArray& sections)
{
    // The stream travels as the payload of one frame, so more than 32760 bytes raises the size
    // error before anything is sent.
    SendFrameTcp(socket, cmdUploadConfiguration, sections);
    return ReceiveReplyTcp(socket, cmdUploadConfiguration);
}

bool StartDebugMode(TVVComm& port)
{
    port.PurgeBuffers();
    const bool answered =
        port.SendAndWaitReply(QByteArrayLiteral("ADBGSTART\r\r"), QByteArrayLiteral("OKDBGSTART"), DebugAnswerMs);
    // Drained whether or not the module answered, so that the rest of its text does not linger in
    // the input.
    port.ReadAvailable(DebugDrainMs);
    return answered;
}
