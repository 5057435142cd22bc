// The unit and system address registers, alike in every driver library.
#pragma once

#include "drivers/core/DriverObject.h"

#include <string>
#include <string_view>

namespace tarvix::drivers {

// An address text as the register value: the number (1 when unreadable),
// clamped to 1..65535 and cut to an integer.
long AddressValue(std::string_view text);

// The end of ProgramUnitInfo once both writes were tried: true when both
// went through (error 0). One address without the other leaves the unit
// unreachable as the project knows it, so that is a failure too, named by
// what was not written: 81 the unit address, 83 the system address, 85
// both.
bool FinishProgramUnitInfo(bool unitWritten, bool systemWritten, std::int32_t& error);

// The end of ReadUnitInfo: the decimal texts of the two reads ("1" for a
// reply that is not hexadecimal, the text unchanged after a failed read):
// the unit address as the unit holds it, odd or even, since the program
// writes it as the project gives it. Error 0 when both were read, 80
// without the unit address, 82 without the system address, 84 without
// either. True when either was read.
bool FinishReadUnitInfo(const TRegisterRead& unit, const TRegisterRead& system, std::string& unitAddress,
                        std::string& systemAddress, std::int32_t& error);

} // namespace tarvix::drivers
