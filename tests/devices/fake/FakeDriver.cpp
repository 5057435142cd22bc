// A driver library for the binding tests: every export the program binds,
// answering as the test sets it through the Fake... calls. Built without
// ReadSetpoint and ClearMappings when FAKE_MISSING_TWO is defined.
#include "devices/dll/DriverInterface.h"

#include <algorithm>
#include <cstring>
#include <string>

// C linkage keeps the names unmangled so they can be looked up by name, and default visibility
// exports them even in a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one state behind all the exports: the Fake... calls write it and the driver calls read it or
// record into it. Settings last until they are set again, so one test's values can reach the next
// while the library stays loaded.
struct TFake
{
    int LogOnResult = 1;
    int UnitType = 0;
    int ErrorCode = 0;
    int CloseCalls = 0;
    // Returned by ProgramSetpoint, ReadSetpoint, ReadUnitInfo and ReadMappings. The remaining
    // calls, apart from LoggOn and the two that return a code, report success whatever is set
    // here.
    int Result = 1; // of the other calls
    std::string Reply = "reply";
    std::string LastText;
    // The destination comes first, then the five repeaters. The texts mix numbers, "-1", an empty
    // one and a word with blanks around it, so the reader has to cope with each form.
    std::string Mapping[6] = {"12", "3", "-1", " NONE ", "", "-1"};
};

TFake& Fake()
{
    // Built on first use, so no export depends on the order in which statics are initialised.
    static TFake fake;
    return fake;
}

// Fills a counted text: a length byte and the characters, with no terminating zero. A value longer
// than the capacity is cut, so "reply" with a capacity of 3 gives length 3 and "rep". A null text
// or a capacity below 1 leaves the target untouched.
void Put(TDriverText* text, std::int32_t capacity, const std::string& value)
{
    if (!text || capacity < 1)
        return;
    const std::size_t length = std::min<std::size_t>(value.size(), static_cast<std::size_t>(capacity));
    text->Length = static_cast<std::uint8_t>(length);
    std::memcpy(text->Chars, value.data(), length);
}

std::string Take(const TDriverText& text)
{
    // Goes by the length byte, because the characters need not end in a zero.
    return std::string(text.Chars, text.Length);
}

} // namespace

// ---- What the test controls ----
FAKE_EXPORT void FakeSetLogOn(int result, int unitType)
{
    Fake().LogOnResult = result;
    Fake().UnitType = unitType;
}
FAKE_EXPORT void FakeSetErrorCode(int code)
{
    Fake().ErrorCode = code;
}
FAKE_EXPORT void FakeSetResult(int result)
{
    Fake().Result = result;
}
FAKE_EXPORT int FakeCloseCalls(void)
{
    // The count just goes up; no call sets it back, so a test that reuses a loaded library should
    // compare against an earlier reading.
    return Fake().CloseCalls;
}
FAKE_EXPORT int FakeLastTextLength(void)
{
    // Gives the length of the low text from the latest ProgramSetpoint, which shows whether the
    // caller's text arrived whole or cut.
    return static_cast<int>(Fake().LastText.size());
}

// ---- The driver interface ----
FAKE_EXPORT TDriverBool OpenCommPort(std::int32_t, TDriverText)
{
    return 1;
}
FAKE_EXPORT TDriverBool CloseCommPort(void)
{
    ++Fake().CloseCalls;
    return 1;
}
FAKE_EXPORT std::int32_t ReadErrorCode(void)
{
    return Fake().ErrorCode;
}
FAKE_EXPORT TDriverBool LoggOn(std::int32_t* unitType)
{
    *unitType = Fake().UnitType;
    // The unit type has been written by now even if the log on is set to fail, so a caller has to
    // go by this result and not by the type.
    return static_cast<TDriverBool>(Fake().LogOnResult);
}
FAKE_EXPORT TDriverBool LoggOff(void)
{
    return 1;
}
// Keeps the low text alone, and keeps it before the result is returned, so a call set to fail
// still records what was sent.
FAKE_EXPORT TDriverBool ProgramSetpoint(TDriverText low, TDriverText, std::int32_t)
{
    Fake().LastText = Take(low);
    return static_cast<TDriverBool>(Fake().Result);
}
#ifndef FAKE_MISSING_TWO
FAKE_EXPORT TDriverBool ReadSetpoint(TDriverText* low, std::int32_t lowCapacity, TDriverText* high,
                                     std::int32_t highCapacity, std::int32_t)
{
    // Both limits get the same text, each cut to its own capacity, so different capacities can
    // give different results.
    Put(low, lowCapacity, Fake().Reply);
    Put(high, highCapacity, Fake().Reply);
    return static_cast<TDriverBool>(Fake().Result);
}
// Left out together with ReadSetpoint, which gives the binding two absent names to deal with at
// once.
FAKE_EXPORT TDriverBool ClearMappings(void)
{
    return 1;
}
#endif
FAKE_EXPORT TDriverBool ProgramPulsedOutput(TDriverBool, std::int32_t)
{
    return 1;
}
// Reports success without writing the output, as the other plain Read... calls below do, so the
// caller's variable keeps its earlier content.
FAKE_EXPORT TDriverBool ReadPulsedOutput(TDriverBool*, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramPulsedInputCount(TDriverBool, TDriverBool, TDriverBool, TDriverText, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadPulsedInputCount(TDriverBool*, TDriverBool*, TDriverBool*, TDriverText*, std::int32_t,
                                             std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramPulsedInputRate(TDriverText, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadPulsedInputRate(TDriverText*, std::int32_t, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramSensitivity(TDriverText, std::int32_t, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadSensitivity(TDriverText*, std::int32_t, std::int32_t, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramUpdateTime(TDriverText, std::int32_t, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadUpdateTime(TDriverText*, std::int32_t, std::int32_t, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramUnitInfo(TDriverText, TDriverText)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadUnitInfo(TDriverText* unit, std::int32_t unitCapacity, TDriverText* system,
                                     std::int32_t systemCapacity)
{
    // The two fixed texts differ, so a caller that swaps unit and system is noticed.
    Put(unit, unitCapacity, "5");
    Put(system, systemCapacity, "77");
    return static_cast<TDriverBool>(Fake().Result);
}
FAKE_EXPORT TDriverBool ProgramDinDebounce(TDriverText)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadDinDebounce(TDriverText*, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramAinDebounce(TDriverText)
{
    return 1;
}
FAKE_EXPORT TDriverBool ReadAinDebounce(TDriverText*, std::int32_t)
{
    return 1;
}
FAKE_EXPORT TDriverBool StartProgrammingMapping(void)
{
    return 1;
}
FAKE_EXPORT TDriverBool ProgramAMapping(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TDriverText,
                                        TDriverBool, TDriverText, TDriverText, TDriverText, TDriverText, TDriverText)
{
    return 1;
}
FAKE_EXPORT TDriverBool StopProgrammingMapping(void)
{
    return 1;
}
FAKE_EXPORT TDriverBool StartReadingMapping(void)
{
    return 1;
}
// Answers every call with the same mapping and never signals the end of the list. A loop that
// reads until the end has to be stopped another way, for example by setting the result to 0.
FAKE_EXPORT TDriverBool ReadMappings(std::int32_t* kind, std::int32_t*, std::int32_t*, std::int32_t*,
                                     TDriverText* destination, std::int32_t destinationCapacity, TDriverBool*,
                                     TDriverText* repeater1, std::int32_t repeater1Capacity, TDriverText* repeater2,
                                     std::int32_t repeater2Capacity, TDriverText* repeater3,
                                     std::int32_t repeater3Capacity, TDriverText* repeater4,
                                     std::int32_t repeater4Capacity, TDriverText* repeater5,
                                     std::int32_t repeater5Capacity, TDriverBool* endOfList)
{
    *kind = 3;
    // The texts are filled in whatever the result is, so data being present does not mean that the
    // call succeeded.
    Put(destination, destinationCapacity, Fake().Mapping[0]);
    Put(repeater1, repeater1Capacity, Fake().Mapping[1]);
    Put(repeater2, repeater2Capacity, Fake().Mapping[2]);
    Put(repeater3, repeater3Capacity, Fake().Mapping[3]);
    Put(repeater4, repeater4Capacity, Fake().Mapping[4]);
    Put(repeater5, repeater5Capacity, Fake().Mapping[5]);
    *endOfList = 0;
    return static_cast<TDriverBool>(Fake().Result);
}
FAKE_EXPORT TDriverBool ProgramSecurity(const std::uint16_t*)
{
    return 1;
}
FAKE_EXPORT std::uint16_t ReadSecurity(void)
{
    // The two bytes differ, so swapped bytes would show up as 0x3412.
    return 0x1234;
}
