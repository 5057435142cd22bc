// The small parsers of what an N8 unit and its FTP server answer: register
// read replies, SIZE replies, version texts, "command not found" replies,
// sysfs id files. None may crash on any text; their results keep their
// promises.
#include "comms/n8/CommsThread.h"
#include "comms/n8/EthernetConnection.h"
#include "comms/n8/FtpClient.h"
#include "comms/n8/N8TransferUnit.h"
#include "comms/n8/USBNetworkAdapter.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int count = data[0] % 70;
    const QString text = QString::fromLatin1(fuzz::Bytes(data + 1, size - 1));

    TRegReadValueStateArray values(static_cast<size_t>(count));
    ParseRegReadReply(text, values);
    if (values.size() != size_t(count))
        abort();
    for (const TRegReadValueState& value : values)
        if (value.State > TRegReadValueState::NotANumber || (value.State != 0 && value.Value != -1.0))
            abort();

    qint64 fileSize = -1;
    if (ParseFtpSizeReply(text, fileSize) && fileSize < 0)
        abort();

    const QStringList parts = text.split(QLatin1Char('\n'));
    qint32 word = 0;
    if (VersionTextsToWord(parts.value(0), parts.value(1), 256, word) && parts.value(0).trimmed().isEmpty() &&
        parts.value(1).trimmed().isEmpty() && word != 256)
        abort();
    (void)TCommsThread::ReplyIsCommandNotFound(parts.value(0), parts.value(1));

    const QString id = SysfsIdText(fuzz::Bytes(data + 1, size - 1));
    if (id.size() > 8)
        abort();
    (void)TrimShellText(text);
    return 0;
}
