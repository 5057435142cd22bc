// What an N8 unit's telnet shell sends: the telnet layer takes the bytes
// apart and the reply buffer collects them in pieces. The buffer's line
// starts always equal those of a full rescan, and no query reads outside it.
#include "comms/n8/TelnetResponse.h"
#include "comms/n8/TelnetSocket.h"
#include "fuzz/FuzzSupport.h"

#include <vector>

namespace {

std::vector<int> Rescan(const QString& buffer)
{
    std::vector<int> starts;
    for (int position = 1; position < buffer.size(); ++position)
        if (buffer.at(position - 1) == QLatin1Char('\r'))
            starts.push_back(position + 1);
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    TTelnetCodec codec;
    TTelnetResponseObject reply;
    // Byte 0xFE splits the input into the pieces the socket delivers; a piece
    // starting with 0xFD trims the front by its second byte.
    for (const QByteArray& piece : bytes.split('\xFE')) {
        if (piece.startsWith('\xFD') && piece.size() > 1) {
            reply.TrimFront(static_cast<unsigned char>(piece.at(1)));
            continue;
        }
        QByteArray replies;
        reply.Append(QString::fromLatin1(codec.Receive(piece, replies)));
        (void)codec.Encode(piece);
    }
    std::vector<int> starts;
    for (int i = 0; i < reply.LineStartCount(); ++i)
        starts.push_back(reply.LineStart(i));
    if (starts != Rescan(reply.Buffer()))
        abort();
    (void)reply.GetReplyLines();
    (void)reply.GetUnreadText();
    (void)reply.GetTextAfterFirstLine();
    for (int i = -1; i <= reply.LineStartCount(); ++i)
        (void)reply.GetLine(i);
    reply.MarkAllRead();
    (void)reply.GetUnreadText();
    return 0;
}
