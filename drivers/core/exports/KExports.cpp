// The exports of the K units' library (T360_K): full replies, number
// reads, dividers and timers.
#include "drivers/core/exports/ExportSupport.h"

using namespace tarvix::drivers;

// The reply text is copied out whatever the operation reports, so after a failure the caller gets
// what the operation left in the text, or an empty string if it set nothing. Without a driver
// object or this operation group, or when the operation raises, the copy is not reached: the reply
// buffer keeps its contents and the result is 0.
TARVIX_DRIVER_EXPORT TDriverBool ReadAll(TDriverText command, TDriverText expected, TDriverText* reply,
                                         std::int32_t replyCapacity)
{
    return OnGroup<IKOperations>([&](IKOperations& k) {
        std::string text;
        const bool ok = k.ReadAll(FromDriverText(command), FromDriverText(expected), text);
        TOutText(reply, replyCapacity).Set(text);
        return ok;
    });
}
// C linkage leaves the parameter types out of the symbol name, so a mismatch would not show when
// the library is loaded. This assertion makes it a build error instead: a changed signature needs
// a matching change of the bound type.
TARVIX_DRIVER_SHAPE(ReadAll, TDriverRead);

TARVIX_DRIVER_EXPORT TDriverBool ReadFloat(TDriverText reg, TDriverText* reply, std::int32_t replyCapacity,
                                           TDriverText command)
{
    return OnGroup<IKOperations>([&](IKOperations& k) {
        std::string text;
        const bool ok = k.ReadFloat(FromDriverText(reg), text, FromDriverText(command));
        TOutText(reply, replyCapacity).Set(text);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadFloat, TDriverReadRegister);

TARVIX_DRIVER_EXPORT TDriverBool ProgramDividers(TDriverText divider, std::int32_t number)
{
    // The number is passed on as it came; no range is checked at this level.
    return OnGroup<IKOperations>([&](IKOperations& k) { return k.ProgramDividers(FromDriverText(divider), number); });
}
TARVIX_DRIVER_SHAPE(ProgramDividers, TDriverProgramNumbered);

TARVIX_DRIVER_EXPORT TDriverBool ReadDividers(TDriverText* divider, std::int32_t capacity, std::int32_t number)
{
    return OnGroup<IKOperations>([&](IKOperations& k) {
        const TOutText out(divider, capacity);
        // The operation starts from the caller's own text, so if it leaves the text alone, the
        // same text goes back instead of an empty one.
        std::string text = out.Get();
        const bool ok = k.ReadDividers(text, number);
        out.Set(text);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadDividers, TDriverReadNumbered);

TARVIX_DRIVER_EXPORT TDriverBool ProgramTimers(TDriverText dinParalysis, TDriverText pinParalysis,
                                               TDriverText sampleTime, TDriverText warmUpTime)
{
    return OnGroup<IKOperations>([&](IKOperations& k) {
        return k.ProgramTimers(FromDriverText(dinParalysis), FromDriverText(pinParalysis), FromDriverText(sampleTime),
                               FromDriverText(warmUpTime));
    });
}
TARVIX_DRIVER_SHAPE(ProgramTimers, TDriverProgramTimers);

TARVIX_DRIVER_EXPORT TDriverBool ReadTimers(TDriverText* dinParalysis, std::int32_t dinParalysisCapacity,
                                            TDriverText* pinParalysis, std::int32_t pinParalysisCapacity,
                                            TDriverText* sampleTime, std::int32_t sampleTimeCapacity,
                                            TDriverText* warmUpTime, std::int32_t warmUpTimeCapacity)
{
    return OnGroup<IKOperations>([&](IKOperations& k) {
        const std::array<TOutText, 4> out = {
            TOutText(dinParalysis, dinParalysisCapacity), TOutText(pinParalysis, pinParalysisCapacity),
            TOutText(sampleTime, sampleTimeCapacity), TOutText(warmUpTime, warmUpTimeCapacity)};
        // Index 0 to 3 means din, pin, sample and warm-up time in both arrays and in the call
        // below. A new order must be applied to all of them, or times end up in the wrong buffers.
        std::array<std::string, 4> texts;
        for (std::size_t i = 0; i < 4; ++i)
            texts[i] = out[i].Get();
        const bool ok = k.ReadTimers(texts[0], texts[1], texts[2], texts[3]);
        // The four texts go back even when ok is false; those the operation did not change return
        // as they were read.
        for (std::size_t i = 0; i < 4; ++i)
            out[i].Set(texts[i]);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadTimers, TDriverReadTimers);
