// Modbus RTU replies, as the master takes them in: bytes arrive one by one
// until the reply is whole by ExpectedReplyLength, then CheckReply judges
// them. Any bytes answer true or false with a reason; a reply taken is a
// whole frame with its CRC right and fills exactly the quantity asked.
#include "comms/modbus/ModbusRTU.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const quint8 slave = data[0];
    const quint8 function = data[1] % 17;
    const int quantity = 1 + data[2] % modbusrtu::MaxItemsPerRequest;
    const QByteArray bytes = fuzz::Bytes(data + 3, size - 3);

    QByteArray reply;
    for (const char byte : bytes) {
        const int needed = modbusrtu::ExpectedReplyLength(reply, slave, function, quantity);
        if (needed < 1 || needed > modbusrtu::MaxReplyLength)
            abort();
        if (reply.size() >= needed)
            break;
        reply.append(byte);
    }
    QVector<quint16> values;
    QString error;
    const bool ok = modbusrtu::CheckReply(reply, slave, function, quantity, &values, error);
    if (ok != error.isEmpty())
        abort();
    if (ok) {
        const int length = int(reply.size());
        if (length < 4 || modbusrtu::ModbusCRC16(reply, length - 2) !=
                              quint16(quint8(reply[length - 2]) | (quint8(reply[length - 1]) << 8)))
            abort();
        if (function >= 1 && function <= 4 && values.size() != (quint8(reply[2]) + 1) / 2)
            abort();
    }
    (void)modbusrtu::CheckReply(bytes, slave, function, quantity, nullptr, error);
    return 0;
}
