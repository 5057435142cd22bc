// Radio message lines of the Communications Log: a line of any form, or a
// monitor frame, either makes a buffer or raises ECommsBufferError; the
// list line and every decode stay inside the message; a gateway line's list
// line reads back to the same message.
#include "comms/radio/CommsBuffer.h"
#include "fuzz/FuzzSupport.h"

#include <QTime>

#include <cstdlib>

namespace {

void DecodeEverything(const TCommsBuffer& buffer)
{
    (void)buffer.LineText(true, QTime(1, 2, 3));
    for (int format = 0; format < 4; ++format)
        for (const bool wrap : {false, true})
            (void)DecodeMessageView(buffer, 3, static_cast<TRadioValueFormat>(format), wrap,
                                    [](int, int, int, const QList<int>&, int) { return QString(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input = fuzz::Bytes(data + 1, size - 1);
    const int selector = data[0] % 4;
    try {
        if (selector == 3) {
            DecodeEverything(*TCommsBuffer::CreateFromFrame(TCommsBufferClass::Gateway, input));
            return 0;
        }
        const QString line = QString::fromLatin1(input);
        const auto buffer = TCommsBuffer::CreateFromLine(static_cast<TCommsBufferClass>(selector), line);
        DecodeEverything(*buffer);
        if (selector == 0 && !buffer->Prefix().contains(QLatin1Char('-')) &&
            !buffer->Suffix().contains(QLatin1Char(':'))) {
            const auto back =
                TCommsBuffer::CreateFromLine(TCommsBufferClass::Gateway, buffer->LineText(false, QTime()));
            if (back->Data() != buffer->Data() || back->Suffix() != buffer->Suffix())
                abort();
        }
    } catch (const ECommsBufferError&) {
    }
    return 0;
}
