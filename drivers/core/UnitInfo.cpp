/*
 * Checks addresses and folds the results for a unit and its system address into one error code.
 * Programming succeeds only when both were written, while reading succeeds when either was read.
 */
#include "drivers/core/UnitInfo.h"

#include "drivers/core/NumberText.h"

#include <cmath>

namespace tarvix::drivers {

namespace {

bool TakeAddress(const TRegisterRead& read, std::string& text)
{
    if (!read.Done)
        return false;
    // An unreadable answer sets "1" but still counts as failed; no answer leaves the caller's text
    // alone.
    if (!read.Value) {
        text = "1";
        return false;
    }
    text = std::to_string(*read.Value);
    return true;
}

} // namespace

long AddressValue(std::string_view text)
{
    // Clamping comes first, so the cast stays in range: "70000" gives 65535, "12.7" gives 12.
    return static_cast<long>(std::floor(Clamp(1, 65535, NumberOr(text, 1))));
}

bool FinishProgramUnitInfo(bool unitWritten, bool systemWritten, std::int32_t& error)
{
    if (unitWritten && systemWritten) {
        error = 0;
        return true;
    }
    error = !unitWritten ? (!systemWritten ? 85 : 81) : 83;
    return false;
}

bool FinishReadUnitInfo(const TRegisterRead& unit, const TRegisterRead& system, std::string& unitAddress,
                        std::string& systemAddress, std::int32_t& error)
{
    const bool unitRead = TakeAddress(unit, unitAddress);
    const bool systemRead = TakeAddress(system, systemAddress);
    error = unitRead ? 0 : 80;
    // The code can be nonzero although the method answers true: 82 means only the system address
    // failed, 80 only the unit address, 84 both.
    if (!systemRead)
        error = unitRead ? 82 : 84;
    return unitRead || systemRead;
}

} // namespace tarvix::drivers
