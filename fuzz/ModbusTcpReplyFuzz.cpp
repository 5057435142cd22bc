// Modbus TCP replies: any bytes answer true or false with a reason, and a
// read never yields more words than the quantity asked can fill.
#include "comms/framed/ModbusTcp.h"
#include "fuzz/FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const quint8 function = data[0] % 17;
    const int quantity = 1 + data[1] % modbustcp::MaxReadQuantity;
    const QByteArray reply = fuzz::Bytes(data + 2, size - 2);
    QVector<quint16> values;
    QString error;
    const bool ok = modbustcp::ParseReply(reply, function, quantity, &values, error);
    if (ok != error.isEmpty())
        abort();
    if (ok && values.size() * 2 > modbustcp::ExpectedByteCount(function, quantity) + 1)
        abort();
    (void)modbustcp::ParseReply(reply, function, quantity, nullptr, error);
    return 0;
}
