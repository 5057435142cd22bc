// The 360-family exports: raw register and command access, pulsed mode.
#include "drivers/core/exports/ExportSupport.h"

using namespace tarvix::drivers;

// Follows the same pattern as the other single-reply reads: the operation fills a local string,
// which is copied to the caller within the given capacity only after the operation has returned.
// If it raises, the reply buffer is not written.
TARVIX_DRIVER_EXPORT TDriverBool ReadInt(TDriverText reg, TDriverText* reply, std::int32_t replyCapacity,
                                         TDriverText command)
{
    return OnGroup<IRaw360Operations>([&](IRaw360Operations& raw) {
        std::string text;
        const bool ok = raw.ReadInt(FromDriverText(reg), text, FromDriverText(command));
        TOutText(reply, replyCapacity).Set(text);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadInt, TDriverReadRegister);

// Nothing comes back but the result, so 0 covers a refused write, a library without this group and
// an exception alike.
TARVIX_DRIVER_EXPORT TDriverBool WriteInt(TDriverText reg, TDriverText value, TDriverText command)
{
    return OnGroup<IRaw360Operations>([&](IRaw360Operations& raw) {
        return raw.WriteInt(FromDriverText(reg), FromDriverText(value), FromDriverText(command));
    });
}
TARVIX_DRIVER_SHAPE(WriteInt, TDriverWriteRegister);

TARVIX_DRIVER_EXPORT TDriverBool Write(TDriverText command, TDriverText second)
{
    return OnGroup<IRaw360Operations>(
        [&](IRaw360Operations& raw) { return raw.Write(FromDriverText(command), FromDriverText(second)); });
}
TARVIX_DRIVER_SHAPE(Write, TDriverWrite);

TARVIX_DRIVER_EXPORT TDriverBool Read(TDriverText command, TDriverText expected, TDriverText* reply,
                                      std::int32_t replyCapacity)
{
    return OnGroup<IRaw360Operations>([&](IRaw360Operations& raw) {
        std::string text;
        // The string starts empty, so the buffer's previous contents do not reach the operation.
        // What it holds afterwards is copied out on failure too.
        const bool ok = raw.Read(FromDriverText(command), FromDriverText(expected), text);
        TOutText(reply, replyCapacity).Set(text);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(Read, TDriverRead);

TARVIX_DRIVER_EXPORT TDriverBool ProgramPulsedMode360(TDriverBool fastPin, TDriverBool shaftEncoder, TDriverBool third,
                                                      TDriverText transmissions, TDriverText dinParalysis,
                                                      TDriverText pinParalysis, TDriverText sampleTime,
                                                      TDriverText warmUpTime)
{
    return OnGroup<IRaw360Operations>([&](IRaw360Operations& raw) {
        // Flags arrive as integers, and any nonzero value counts as true. The three flags and five
        // texts are passed by position, so neighbours of the same type can be swapped without the
        // compiler noticing.
        return raw.ProgramPulsedMode360(FromFlag(fastPin), FromFlag(shaftEncoder), FromFlag(third),
                                        FromDriverText(transmissions), FromDriverText(dinParalysis),
                                        FromDriverText(pinParalysis), FromDriverText(sampleTime),
                                        FromDriverText(warmUpTime));
    });
}
TARVIX_DRIVER_SHAPE(ProgramPulsedMode360, TDriverProgramPulsedMode360);

// Each parameter is both input and output: the current values are loaded first, the operation may
// replace them, and then they are stored back. A value the operation does not touch therefore
// survives the call, except that a nonzero flag is normalised to 1.
TARVIX_DRIVER_EXPORT TDriverBool ReadPulsedMode360(TDriverBool* fastPin, TDriverBool* shaftEncoder, TDriverBool* third,
                                                   TDriverText* transmissions, std::int32_t transmissionsCapacity,
                                                   TDriverText* dinParalysis, std::int32_t dinParalysisCapacity,
                                                   TDriverText* pinParalysis, std::int32_t pinParalysisCapacity,
                                                   TDriverText* sampleTime, std::int32_t sampleTimeCapacity,
                                                   TDriverText* warmUpTime, std::int32_t warmUpTimeCapacity)
{
    return OnGroup<IRaw360Operations>([&](IRaw360Operations& raw) {
        // The order here fixes the meaning of the indexes: 0 is transmissions, then din, pin,
        // sample and warm-up time. The call below passes texts[0] to texts[4] in the same order.
        const std::array<TOutText, 5> out = {
            TOutText(transmissions, transmissionsCapacity), TOutText(dinParalysis, dinParalysisCapacity),
            TOutText(pinParalysis, pinParalysisCapacity), TOutText(sampleTime, sampleTimeCapacity),
            TOutText(warmUpTime, warmUpTimeCapacity)};
        std::array<std::string, 5> texts;
        for (std::size_t i = 0; i < 5; ++i)
            texts[i] = out[i].Get();
        // A null flag pointer reads as false here and is skipped by SetFlag afterwards, so a
        // caller may leave out flags it does not want.
        bool fast = FlagOf(fastPin);
        bool shaft = FlagOf(shaftEncoder);
        bool other = FlagOf(third);
        const bool ok = raw.ReadPulsedMode360(fast, shaft, other, texts[0], texts[1], texts[2], texts[3], texts[4]);
        SetFlag(fastPin, fast);
        SetFlag(shaftEncoder, shaft);
        SetFlag(third, other);
        // Texts and flags are stored back whether or not the read succeeded; only an exception
        // leaves the caller's values untouched.
        for (std::size_t i = 0; i < 5; ++i)
            out[i].Set(texts[i]);
        return ok;
    });
}
TARVIX_DRIVER_SHAPE(ReadPulsedMode360, TDriverReadPulsedMode360);
