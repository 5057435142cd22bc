// A 260S module's image as it comes back from the module: any words decode
// into mapping slots and setting texts without fault; a slot re-encodes to
// its words, and the texts read back to the codes they came from (update
// times to within the rounding of their seconds).
#include "devices/units260s/Image260S.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    QVector<quint16> words;
    for (size_t i = 0; i + 1 < size; i += 2)
        words.append(static_cast<quint16>((data[i] << 8) | data[i + 1]));

    // The slots, as the load walks them.
    for (int at = 0; at + 3 < words.size(); at += 4) {
        const std::array<quint16, 4> slotWords{words[at], words[at + 1], words[at + 2], words[at + 3]};
        const s260::TSlot slot = s260::DecodeSlot(slotWords);
        if (s260::EncodeSlot(slot) != slotWords)
            abort();
        if (slot.Source == s260::EndOfSlots)
            break;
        s260::TDecodedSlot decoded;
        if (!s260::DecodeSlotMapping(slot, decoded))
            break;
        if (decoded.SourceAddress < 0 || decoded.SourceAddress > 31)
            abort();
    }

    // Every word as each kind of setting.
    for (const quint16 word : words) {
        const quint16 ticks = s260::UpdateTimeTicks(s260::UpdateTimeText(word));
        if (std::abs(ticks * 0.032 - word * 0.032) > 0.5 + 0.032)
            abort();
        (void)s260::DebounceText(word);
        (void)s260::SetpointText(word);
        (void)s260::FirmwareVersionText(word);
        bool divideBy10 = false;
        const QString rate = s260::PulseRateScaleText(word, divideBy10);
        if (word <= 61000) {
            const int back = s260::PulseRateCode(rate, divideBy10);
            if (std::abs(back - int(word)) > 1)
                abort();
        }
    }
    return 0;
}
