// Replies of a gateway module in its debug mode: a frame header, a section
// stream and the configuration it carries decode without reading outside
// the bytes; a stream that parses writes back to the same bytes.
#include "comms/framed/FramedFrame.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    (void)framed::DecodeFrameHeader(bytes);
    (void)framed::BigEndianToWords(bytes, qsizetype(size) + 3);
    const auto sections = framed::ParseSectionStream(bytes);
    if (!sections)
        return 0;
    QByteArray again;
    for (const framed::TSection& section : *sections)
        again += framed::WordsToBigEndian({section.Tag, quint16(section.Data.size())}) + section.Data;
    again += framed::WordsToBigEndian({0, quint16(again.size())});
    if (again != bytes)
        abort();
    QString error;
    (void)framed::DecodeModuleConfiguration(*sections, error);
    return 0;
}
