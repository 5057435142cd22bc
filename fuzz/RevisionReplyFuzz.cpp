// The 360-K's answer to "rv" as the serial query gives it: cut and parsed
// into the revision record, or refused, never a crash.
#include "devices/units360/RevisionRecord.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString reply = QString::fromLatin1(fuzz::Bytes(data, size));
    TRevisionRecord record;
    if (ParseRevisionReply(CutRevisionReply(reply), record)) {
        if (record.Model.isEmpty() || record.FirmwareVersion.isEmpty() ||
            !record.DisplayText.startsWith(record.FirmwareVersion))
            std::abort();
    }
    ParseRevisionReply(reply, record);
    return 0;
}
