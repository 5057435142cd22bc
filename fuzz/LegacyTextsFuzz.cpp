// The texts the legacy I/O and mapping model reads from a project's tables
// and from a unit's driver: update times, stored I/O names, mapping I/O
// names, sensitivities and the values of a mapping read back. Each is read
// without harm whatever it holds, and what reads as a value writes back to a
// text that reads as the same value.
#include "fuzz/FuzzSupport.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/PulsedRate.h"
#include "legacy/io/UpdateTime.h"
#include "legacy/mappings/Maps.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <cmath>
#include <cstdlib>

namespace {

class TFuzzUnit : public TUnit
{
public:
    bool HasUnitDetails() const override { return false; }
    bool UsesDriverLibrary() const override { return true; }
};

void CheckUpdateTime(const QString& text)
{
    int days = 0, hours = 0, minutes = 0;
    double seconds = 0;
    (void)ParseUpdateTimeText(text, days, hours, minutes, seconds);
    const double total = UpdateTimeTextToSeconds(text);
    if (!std::isfinite(total) || total < 0 || total > 1e12)
        return;
    const QString written = SecondsToUpdateTimeText(total);
    if (UpdateTimeTextToSeconds(written) != std::nearbyint(total))
        abort();
}

void CheckMappingName(TMapping& mapping, const QString& text)
{
    int number = 0;
    TMappingIOType type = TMappingIOType::NONE;
    mapping.ParseIOName(text, number, type);
    if (type == TMappingIOType::NONE || number < 0)
        return;
    int again = 0;
    TMappingIOType typeAgain = TMappingIOType::NONE;
    mapping.ParseIOName(TMapping::BuildIOName(type, number), again, typeAgain);
    if (again != number || typeAgain != type)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    CheckUpdateTime(text);

    TIOType type = TIOType::NONE;
    int number = 0;
    (void)ParseStoredIOName(text, type, number);
    (void)StoredNameToIOType(text);

    if (SensitivityPercentTextToRaw(text) > TSensitivity::FullScaleValue)
        abort();
    int ioNumber = 0;
    if (TMaps::IONumberOfName(text, ioNumber) && (ioNumber < 0 || ioNumber > 999))
        abort();

    static TFuzzUnit unit;
    TMaps maps(unit);
    TMap* mapping = maps.AddNewMapping(0, QStringLiteral("U"));
    CheckMappingName(*mapping, text);

    // The values of a mapping as a driver reads them back.
    const QStringList parts = text.split(QLatin1Char('\n'));
    TDriverMapping values;
    values.Kind = parts.size();
    values.SourceCode = int(size % 20);
    values.SourceNumber = int(size % 300) - 1;
    values.OutputField = int(size % 70) - 2;
    values.Destination = parts.value(0);
    for (int i = 0; i < 5; ++i)
        values.Repeaters[std::size_t(i)] = parts.value(i + 1, QStringLiteral("-1"));
    mapping->ReadMapping(values);
    TDriverMapping encoded;
    (void)mapping->EncodeForDriver(encoded);
    mapping->CompactRepeaters();
    mapping->RemoveRepeaterRef(parts.value(0));
    return 0;
}
