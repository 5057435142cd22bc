/*
 * Converts between minutes and the codes a 240 unit stores, takes the unit type out of an
 * identification reply, and builds and tests the marked words of mapping memory. The functions
 * work on their arguments alone, so no order of calls matters. A time outside its range is brought
 * to the nearest limit before it is coded. The marked words share one layout: an address in the
 * low seven bits, bit 7 set, and the bits above telling the kinds apart.
 */
#include "drivers/core/t240/T240Codes.h"

#include "drivers/core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvix::drivers::t240 {

int UpdateTimeByte(double minutes)
{
    return static_cast<int>(std::floor(Clamp(0, MaxUpdateMinutes, minutes) * 8 + 0.5));
}

int DropTimeByte(double minutes)
{
    const double m = Clamp(0, MaxDropMinutes, minutes);
    // The limits 0.125, 0.375 and 0.625 lie midway between the times that can be held (0, 0.25,
    // 0.5, 0.75), so the nearest one wins: 0.6 gives 0x80, 0.7 gives 1.
    if (m > 0.625)
        return static_cast<int>(std::floor((m - 0.5) * 4 + 0.5));
    if (m > 0.375)
        return 0x80;
    if (m > 0.125)
        return 0x7F;
    return 0;
}

double DropTimeMinutes(unsigned byte)
{
    if (byte == 0x7F)
        return 0.25;
    if (byte == 0x80)
        return 0.5;
    if (byte == 0)
        return 0;
    const double minutes = byte / 4.0 + 0.5;
    // Bytes without a time of their own read as 0: 0x7E would be 32 minutes, above the maximum.
    return minutes > MaxDropMinutes ? 0 : minutes;
}

int PotTimeByte(double minutes)
{
    return static_cast<int>(std::floor(Clamp(0, MaxUpdateMinutes, minutes) * 8));
}

double RoundedUpdateMinutes(double minutes)
{
    return UpdateTimeByte(minutes) / 8.0;
}

double RoundedDropMinutes(double minutes)
{
    return DropTimeMinutes(static_cast<unsigned>(DropTimeByte(minutes)));
}

TCountTime EncodeCountTime(double minutes)
{
    struct TRow
    {
        double Below;
        int Multiplier;
    };
    static constexpr TRow Rows[] = {{32, 1},   {96, 3},    {159, 5},   {478, 15},
                                    {542, 17}, {1626, 51}, {2710, 85}, {8132, 255}};
    TCountTime time;
    if (!(minutes > 0)) // also a value that is no number
        return time;
    if (minutes >= 8132) {
        time.Count = 255;
        time.Multiplier = 255;
        return time;
    }
    for (const TRow& row : Rows) {
        // The first row that can hold the time has the finest step: 40 minutes takes multiplier 3
        // and count 107, which is 40.125 minutes.
        if (minutes < row.Below) {
            time.Multiplier = row.Multiplier;
            // The top of a row rounds up to 256, which no byte holds.
            time.Count = std::min(255, static_cast<int>(std::floor(minutes * 8 / row.Multiplier + 0.5)));
            break;
        }
    }
    // The shortest time kept is 2 eighths, so 0.125 minutes becomes 0.25.
    if (time.Multiplier == 1 && time.Count == 1)
        time.Count = 2;
    return time;
}

TIdentification ParseIdentification(std::string_view reply, std::initializer_list<std::string_view> modelIds)
{
    TIdentification result;
    for (const std::string_view id : modelIds)
        if (reply.find(id) != std::string_view::npos)
            result.HasModelId = true;
    std::string_view typeText = reply;
    const std::size_t blank = reply.find(' ');
    if (blank != std::string_view::npos)
        typeText = reply.substr(blank + 1, 2);
    const std::optional<unsigned long> type = ParseHex(typeText);
    result.UnitType = type && *type <= 0x7FFFFFFF ? static_cast<std::int32_t>(*type) : 0;
    return result;
}

bool IsRepeaterWord(unsigned word)
{
    return (word & 0xFF80) == 0x0080;
}

bool IsCommsFailWord(unsigned word)
{
    return (word & 0xF880) == 0x0880;
}

bool IsStartupWord(unsigned word)
{
    return (word & 0xFF80) == 0x0180;
}

unsigned RepeaterWord(long long address)
{
    return 0x0080 + static_cast<unsigned>(address & 0x7F);
}

unsigned CommsFailWord(int outputField, long long address)
{
    // Field 3 and address 5 give 0x0B85.
    return 0x0880 + static_cast<unsigned>(outputField & 0x7) * 0x100 + static_cast<unsigned>(address & 0x7F);
}

unsigned StartupWord(long long address)
{
    return 0x0180 + static_cast<unsigned>(address & 0x7F);
}

} // namespace tarvix::drivers::t240
