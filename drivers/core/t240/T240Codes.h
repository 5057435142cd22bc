// The pure conversions of the 240 family's driver libraries: time codes,
// the identification reply, and the numbers that mapping words hold. No
// unit access here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarvix::drivers::t240 {

// ---- Times (minutes) of the byte registers ----

// Update time: 1/8 minute steps up to 16 minutes (0x80).
int UpdateTimeByte(double minutes);
// Drop time: 0x7F a quarter minute, 0x80 half a minute, else quarter-minute
// steps from 0.75 (1) up to 31.75 minutes (0x7D).
int DropTimeByte(double minutes);
double DropTimeMinutes(unsigned byte);
// Pot time: 1/8 minute steps, cut rather than rounded.
int PotTimeByte(double minutes);

// What a time of that class becomes in the unit, for the value conversion.
double RoundedUpdateMinutes(double minutes);
double RoundedDropMinutes(double minutes);

// The longest and shortest times, and the shortest update time (7 seconds
// once cut to whole seconds).
constexpr double MaxUpdateMinutes = 16;
constexpr double MaxDropMinutes = 31.75;
constexpr double MinDropMinutes = 0.25;
constexpr double MinUpdateMinutes = 0.11667;

// ---- Times of the 240-4: a count and a multiplier ----

struct TCountTime
{
    int Count = 0;
    int Multiplier = 1;
    double Minutes() const { return Count * Multiplier / 8.0; }
};
// The count (at most 255) and multiplier that hold `minutes` best.
TCountTime EncodeCountTime(double minutes);
constexpr double MaxCountTimeMinutes = 8167.9;

// ---- Identification ----

// The reply of register D000: whether it holds one of the model ids
// anywhere, and otherwise the unit type it reports: the two characters after
// its first blank (the whole reply when it has none) read as hexadecimal, 0
// when they are not.
struct TIdentification
{
    bool HasModelId = false;
    std::int32_t UnitType = 0;
};
TIdentification ParseIdentification(std::string_view reply, std::initializer_list<std::string_view> modelIds);

// ---- Mapping words ----

// Words of the 240-1..240-3 mapping memory.
constexpr unsigned EndOfList = 0xFFFF;
bool IsRepeaterWord(unsigned word);  // 0000 0000 1aaa aaaa
bool IsCommsFailWord(unsigned word); // 0000 1ooo 1aaa aaaa
bool IsStartupWord(unsigned word);   // 0000 0001 1aaa aaaa
unsigned RepeaterWord(long long address);
unsigned CommsFailWord(int outputField, long long address);
unsigned StartupWord(long long address);

} // namespace tarvix::drivers::t240
