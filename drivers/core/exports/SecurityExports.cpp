// The radio security code exports (every library but T360_2).
#include "drivers/core/exports/ExportSupport.h"

using namespace tarvix::drivers;

TARVIX_DRIVER_EXPORT TDriverBool ProgramSecurity(const std::uint16_t* words)
{
    return OnGroup<ISecurityOperations>([&](ISecurityOperations& security) {
        // A null pointer gives 0. Otherwise the caller must supply at least five words, since the
        // length cannot be checked here.
        if (!words)
            return false;
        std::array<std::uint16_t, 5> code{};
        for (std::size_t i = 0; i < code.size(); ++i)
            code[i] = words[i];
        return security.ProgramSecurity(code);
    });
}
TARVIX_DRIVER_SHAPE(ProgramSecurity, TDriverProgramSecurity);

TARVIX_DRIVER_EXPORT std::uint16_t ReadSecurity(void)
{
    // The result is a word, not a Boolean, so failure needs a value of its own: 0xFFFF stands for
    // no driver object, no security group or an exception.
    return Guarded<std::uint16_t>(0xFFFF, [] {
        ISecurityOperations* security = DriverGroup<ISecurityOperations>();
        return security ? security->ReadSecurity() : std::uint16_t(0xFFFF);
    });
}
TARVIX_DRIVER_SHAPE(ReadSecurity, TDriverReadSecurity);
