// Radio monitor lines of N8 units: a line parses or raises a clear error,
// and whatever parses answers every question of the monitor window and
// decodes its command without reading outside its frame.
#include "comms/radio/MonitorCommsObject.h"
#include "comms/radio/RadioUnit.h"
#include "foundation/text/TextConversions.h"
#include "fuzz/FuzzSupport.h"

namespace {

class TUnit : public IRadioUnit
{
public:
    int GetAddress() const override { return 1; }
    quint32 GetSystemAddress() const override { return 5; }
    bool GetRadioInterface(quint32& address, quint32& network) const override
    {
        address = 1;
        network = 0;
        return true;
    }
    QString DescribeOutput(int, int, int, const QList<int>&, int) const override { return QString(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TUnit unit;
    const QString line = QString::fromLatin1(fuzz::Bytes(data, size));
    try {
        TMonitorCommsObject object(line);
        object.SetUnit(&unit);
        (void)object.IsForUnit();
        (void)object.SameExchange(object, true);
        (void)object.IsSameMessage(object);
        (void)object.LastSender();
        (void)object.Repeater(3);
        for (int format = 0; format < 4; ++format)
            (void)object.DecodeRadioCommand(static_cast<TRadioValueFormat>(format), format % 2 == 0);
    } catch (const EMonitorLineError&) {
    } catch (const EConvertError&) {
    }
    return 0;
}
